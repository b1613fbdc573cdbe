#include "interaction/text_box_window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "commands/text_box_commands.h"
#include "graphics/frame_clock.h"
#include "graphics/render_lock.h"
#include "platform/presenter.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"
#include "script/script_context.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {
namespace {

class KeyWaiter : public WindowWaiter {
 public:
  void WaiterMessage(WindowHandle, uint32_t message, uintptr_t wparam, intptr_t) override {
    if (message == WM_KEYDOWN) keys.push_back(uint32_t(wparam));
  }
  std::vector<uint32_t> keys;
};

// Integer arguments for a handler.
class Arguments {
 public:
  explicit Arguments(std::vector<int32_t> numbers) : numbers_(std::move(numbers)) {
    for (int32_t& number : numbers_) {
      arguments_.push_back(ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &number));
    }
  }
  explicit Arguments(const char* text) {
    arguments_.push_back(ScriptArgument::Text(ScriptTokenKind::StringLiteral, text));
  }
  ScriptArguments View() const { return arguments_; }

 private:
  std::vector<int32_t> numbers_;
  std::vector<ScriptArgument> arguments_;
};

class TextBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UiThreadInit());
    SystemEnvironmentInitialize(environment_, nullptr);
    environment_.DecideKeys = {};
    environment_.DecideKeys.keys[0] = VK_RETURN;
    environment_.DecideKeys.count = 1;
    application_ = ApplicationWindowCreate();
    ASSERT_NE(application_, nullptr);
    environment_.application_window = application_.get();
    window_.width = 640;
    window_.height = 480;
    ASSERT_TRUE(window_.WindowCreate());
  }
  void TearDown() override {
    PresenterReadBackSet(false);
    TextBoxWindowReplace(nullptr);
    window_.WindowDestroy();
    environment_.application_window = nullptr;
    UiThreadShutdown();
    SystemEnvironmentInitialize(environment_, nullptr);
  }

  void Set(std::vector<int32_t> rectangle) {
    CommandTextBoxSet(context_, Arguments(std::move(rectangle)).View());
    Frames(3);
  }
  std::string Text() {
    const std::unique_ptr<ScriptValue> value = CommandTextBoxStringGet(context_, {});
    return value != nullptr && value->text ? *value->text : std::string("<none>");
  }
  // UI passes, each with a frame of the box.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) TestEventFence();
  }
  void Type(const char* key, const char* text) {
    TestKeyPush(window_.handle, key, true);
    if (text != nullptr) TestTextInputPush(window_.handle, text);
    TestKeyPush(window_.handle, key, false);
    Frames(2);
  }

  SystemEnvironment& environment_ = SystemEnvironmentGet();
  std::unique_ptr<ApplicationWindow> application_;
  GameWindow& window_ = GameWindowGet();
  ScriptContext context_;
};

TEST_F(TextBoxTest, TypedKeysFillTheBoxAndOnlyTheGameKeysReachTheGame) {
  KeyWaiter waiter;
  ASSERT_TRUE(WindowWaiterAdd(window_, &waiter));
  Set({100, 400, 300, 24, 0xFFFFFF});
  const int32_t decides = window_.decide_key.count;
  for (const char* letter : {"T", "A", "R", "O"}) {
    const std::string text(1, char(letter[0] - 'A' + 'a'));
    Type(letter, text.c_str());
  }
  Type("Return", nullptr);
  Type("Space", " ");
  EXPECT_EQ(Text(), "taro ");
  EXPECT_EQ(window_.decide_key.count, decides);
  // Letters go on to the game; Enter (a decide key) and Space (an editing key) do not.
  EXPECT_EQ(waiter.keys, (std::vector<uint32_t>{'T', 'A', 'R', 'O'}));
  WindowWaiterRemove(window_, &waiter);
}

TEST_F(TextBoxTest, TypedTextNeedsACp932FormAndCountsFromTheBoxsFirstMoment) {
  // Typed at once, before the box's line has taken the keys.
  CommandTextBoxSet(context_, Arguments({100, 400, 300, 24}).View());
  TestTextInputPush(window_.handle, "\xe5\xb1\xb1\xe7\x94\xb0");  // 山田
  Frames(2);
  TestTextInputPush(window_.handle, "\xed\x95\x9c");  // 한
  Frames(2);
  EXPECT_EQ(Text(), "\x8e\x52\x93\x63");
}

TEST_F(TextBoxTest, TypingStopsAtTheBoxWidthAndLeavesAWiderSetTextWhole) {
  Set({100, 400, 60, 24});
  for (int i = 0; i < 20; ++i) TestTextInputPush(window_.handle, "W");
  Frames(3);
  const std::string text = Text();
  EXPECT_GT(text.size(), 0u);
  EXPECT_LT(text.size(), 20u);
  EXPECT_EQ(text, std::string(text.size(), 'W'));
  // A set text wider than the box stays whole when a character is typed after it.
  const std::string wide(20, 'W');
  CommandTextBoxStringSet(context_, Arguments(wide.c_str()).View());
  Frames(2);
  TestTextInputPush(window_.handle, "a");
  Frames(3);
  EXPECT_EQ(Text(), wide);
}

TEST_F(TextBoxTest, ASecondSetReplacesTheBoxAndSetTextsReadBackAsGiven) {
  Set({100, 400, 300, 24});
  CommandTextBoxStringSet(context_, Arguments("abc").View());
  Frames(2);
  EXPECT_EQ(Text(), "abc");
  CommandTextBoxStringSet(context_, Arguments("x\x82").View());  // a lead byte without trail
  EXPECT_EQ(Text(), "x\x82");
  Set({10, 20, 100, 30});
  EXPECT_EQ(Text(), "");
  const TextBoxWindow* box = TextBoxWindowCurrent();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x, 10);
  EXPECT_EQ(box->width, 100);
  CommandTextBoxDelete(context_, {});
  EXPECT_EQ(TextBoxWindowCurrent(), nullptr);
  EXPECT_EQ(Text(), "");
  // Without a box setting does nothing.
  CommandTextBoxStringSet(context_, Arguments("abc").View());
  EXPECT_EQ(Text(), "");
}

// B G R A bytes: strong red, little green and blue; counted inside the rectangle and outside.
std::pair<int, int> RedPixels(const PresentedFrame& frame, const FrameRect& inside) {
  int in = 0, out = 0;
  for (int32_t y = 0; y < frame.height; ++y) {
    for (int32_t x = 0; x < frame.width; ++x) {
      const uint32_t pixel = frame.pixels[size_t(y) * size_t(frame.width) + size_t(x)];
      const bool red =
          (pixel >> 16 & 0xFF) > 0xC0 && (pixel >> 8 & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40;
      if (!red) continue;
      const bool within =
          x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
      (within ? in : out) += 1;
    }
  }
  return {in, out};
}

// The presented frame carries the box's text in its colour (0x00BBGGRR), inside its rectangle.
TEST_F(TextBoxTest, APresentedFrameShowsTheTextInTheBoxColour) {
  Set({100, 400, 300, 24, 0x0000FF});
  CommandTextBoxStringSet(context_, Arguments("WWWWWW").View());
  Frames(3);
  PresenterReadBackSet(true);
  {
    RecursiveLockGuard guard(RenderLockGet());
    WindowPresent(window_, nullptr);
  }
  PresenterReadBackSet(false);
  const PresentedFrame frame = PresenterLastFrame();
  ASSERT_EQ(frame.width, 640);
  const auto [inside, outside] = RedPixels(frame, {100, 400, 400, 424});
  EXPECT_GT(inside, 0);
  EXPECT_EQ(outside, 0);
}

// The red rows of a presented frame: the first and one past the last.
std::pair<int, int> RedRows(const PresentedFrame& frame) {
  int first = -1, end = -1;
  for (int32_t y = 0; y < frame.height; ++y) {
    const PresentedFrame row{
        std::vector<uint32_t>(frame.pixels.begin() + ptrdiff_t(y) * frame.width,
                              frame.pixels.begin() + ptrdiff_t(y + 1) * frame.width),
        frame.width, 1};
    if (RedPixels(row, {}).second == 0) continue;
    if (first < 0) first = y;
    end = y + 1;
  }
  return {first, end};
}

// A window twice the game's size (as in full screen) shows the box's text twice as high, as it
// shows the game's own text.
TEST_F(TextBoxTest, TheTextGrowsWithTheWindow) {
  Set({100, 400, 300, 24, 0x0000FF});
  CommandTextBoxStringSet(context_, Arguments("WWWWWW").View());
  const auto shown = [&] {
    Frames(3);
    PresenterReadBackSet(true);
    {
      RecursiveLockGuard guard(RenderLockGet());
      WindowPresent(window_, nullptr);
    }
    PresenterReadBackSet(false);
    return PresenterLastFrame();
  };
  const auto [top, bottom] = RedRows(shown());
  ASSERT_GT(bottom, top);
  ASSERT_TRUE(TestWindowResize(window_.handle, 1280, 960));
  const PresentedFrame big = shown();
  ASSERT_EQ(big.width, 1280);
  const auto [big_top, big_bottom] = RedRows(big);
  EXPECT_NEAR(double(big_bottom - big_top) / double(bottom - top), 2.0, 0.3);
  EXPECT_NEAR(big_top, 2 * top, 4);
}

// The box is drawn over the picture: once it has gone, the next present draws the whole
// picture whatever its dirty rectangle, and none of the box stays behind.
TEST_F(TextBoxTest, ThePresentAfterTheBoxWentLeavesNoneOfIt) {
  PresenterReadBackSet(true);
  const auto present = [this](const WindowRect* rect) {
    RecursiveLockGuard guard(RenderLockGet());
    WindowPresent(window_, rect);
    return PresenterLastFrame();
  };
  ASSERT_TRUE(WindowUpdateLocked(window_));  // a composed picture to present
  Set({100, 400, 300, 24, 0x0000FF});
  CommandTextBoxStringSet(context_, Arguments("WWWWWW").View());
  Frames(3);
  ASSERT_GT(RedPixels(present(nullptr), {}).second, 0);
  CommandTextBoxDelete(context_, {});
  Frames(3);
  const WindowRect corner{0, 0, 8, 8};
  EXPECT_EQ(RedPixels(present(&corner), {}).second, 0);
  EXPECT_EQ(PresenterFrameRedrawn().right, 640);
  present(&corner);
  EXPECT_EQ(PresenterFrameRedrawn().right, 9);  // the picture alone: a part will do again
}

TEST_F(TextBoxTest, ClicksInsideTheBoxAreNotTheGamesAndFewerThanFourArgumentsDoNothing) {
  CommandTextBoxSet(context_, Arguments({1, 2, 3}).View());
  EXPECT_EQ(TextBoxWindowCurrent(), nullptr);
  Set({100, 400, 300, 24});
  const int32_t before = window_.left_button.count;
  TestMouseButtonPush(window_.handle, 1, 150, 410, true);
  TestMouseButtonPush(window_.handle, 1, 150, 410, false);
  Frames(1);
  EXPECT_EQ(window_.left_button.count, before);
  TestMouseButtonPush(window_.handle, 1, 50, 50, true);
  TestMouseButtonPush(window_.handle, 1, 50, 50, false);
  Frames(1);
  EXPECT_EQ(window_.left_button.count, before + 1);
}

}  // namespace
}  // namespace tarn
