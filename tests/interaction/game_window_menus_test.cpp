/*
 * Drives a real game window through its menus and window messages and checks the settings, message
 * boxes and window state that result. Input is either pushed as events, which need a fence before
 * their effect can be read, or sent straight to the window, whose effect is read at once. Popup
 * picks come from an environment variable and message box answers from a capture object, so no
 * test waits for a user. Effects that come with time or from the save folder are polled with a
 * limit.
 */
#include "interaction/game_window_menus.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/key_state.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"
#include "savedata/save_data.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// Counts the wake messages alone, so other messages passed on to waiters do not disturb the
// numbers.
class CountingWaiter : public WindowWaiter {
 public:
  void WaiterMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t) override {
    if (message == kWaiterWakeMessage) ++wakes;
  }
  int wakes = 0;
};

class GameWindowMenusTest : public testing::Test {
 protected:
  // The UI thread has to run before a window can be created. The environment is reset first
  // because the menus read their states from it.
  void SetUp() override {
    ASSERT_TRUE(UiThreadInit());
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
    KeyStateClear();
    window_.width = 640;
    window_.height = 480;
    ASSERT_TRUE(window_.WindowCreate());
  }
  // The window goes before the UI thread that serves it. A test that has closed the window itself
  // sets the handle to kNoWindow, so that it is not destroyed twice.
  void TearDown() override {
    unsetenv("TARN_POPUPMENU");
    PopupMenuQueueReset();
    if (window_.handle != kNoWindow) window_.WindowDestroy();
    UiThreadShutdown();
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  }

  // A right click opens the popup; the queue picks from it. Returns the menu's stderr lines.
  std::string RightClickMenu(const char* pick) {
    setenv("TARN_POPUPMENU", pick, 1);
    PopupMenuQueueReset();
    testing::internal::CaptureStderr();
    TestMouseButtonPush(window_.handle, 3, 50, 50, true);
    TestMouseButtonPush(window_.handle, 3, 50, 50, false);
    TestEventFence();
    // The pick arrives as a posted command.
    TestEventFence();
    return testing::internal::GetCapturedStderr();
  }

  // Sends the command instead of posting it, so a test can check the result on the next line
  // without a fence.
  void Command(int32_t id, intptr_t lparam = 0) {
    MessageSend(window_.handle, WM_COMMAND, uintptr_t(id), lparam);
  }

  // The save folder the refresher watches.
  TempGameFolder folder_;
  GameWindow window_;
};

// Polls until `done` holds, for ten seconds at most.
bool Eventually(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The added newline makes the match reach the end of a line, so a longer text that merely begins
// the same way does not pass.
bool HasLine(const std::string& lines, const std::string& line) {
  return lines.find(line + "\n") != std::string::npos;
}

TEST_F(GameWindowMenusTest, ItemStatesFollowTheSettingsWhenTheMenuOpens) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  struct Case {
    int32_t text_speed;
    const char* checked_line;
  };
  // The speeds need not be the values that the menu commands store: 5 checks the fast item 40014,
  // although picking that item stores 1.
  const Case cases[] = {
      {45, "menuitem\t40013\tchecked\t通常"},
      {0, "menuitem\t40015\tchecked\tノーウェイト"},
      {60, "menuitem\t40012\tchecked\t低速"},
      {5, "menuitem\t40014\tchecked\t高速"},
  };
  for (const Case& c : cases) {
    environment.text_speed = c.text_speed;
    const std::string lines = RightClickMenu("");
    EXPECT_TRUE(HasLine(lines, c.checked_line)) << lines;
  }
  // No script runs (policy 0) and saving and loading are off.
  const std::string lines = RightClickMenu("");
  // The full text of each line is compared, so the state column is tied to its own item number.
  EXPECT_TRUE(HasLine(lines, "menuitem\t40016\tgrayed\t選択肢まで読み飛ばす")) << lines;
  EXPECT_TRUE(HasLine(lines, "menuitem\t40024\tgrayed\t既読部分を読み飛ばす"));
  EXPECT_TRUE(HasLine(lines, "menuitem\t40046\tgrayed\tセーブ"));
  EXPECT_TRUE(HasLine(lines, "menuitem\t40047\tgrayed\tロード"));
  EXPECT_TRUE(HasLine(lines, "menuitem\t48001\t-\t01: ---------------------------------------- "));
  EXPECT_TRUE(HasLine(lines, "menuitem\t40006\tchecked\tウィンドウモード"));
  EXPECT_TRUE(HasLine(lines, "popupmenu\tnone"));
}

TEST_F(GameWindowMenusTest, APickedItemIsCarriedOutAndTheClickCountsForNothing) {
  // The count is taken before the menu opens, so the comparison does not depend on earlier clicks.
  const int32_t left_before = window_.left_button.count;
  const std::string lines = RightClickMenu("40014");
  EXPECT_TRUE(HasLine(lines, "popupmenu\t40014")) << lines;
  EXPECT_EQ(SystemEnvironmentGet().text_speed, 1);
  EXPECT_EQ(window_.left_button.count, left_before);
}

TEST_F(GameWindowMenusTest, ModeCommandsToggleAndWakeTheWaits) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  CountingWaiter waiter;
  ASSERT_TRUE(WindowWaiterAdd(window_, &waiter));
  Command(kMenuSkipMode);
  Command(kMenuAutoMode);
  Command(kMenuReadSkipMode);
  // The second command switches the mode off again. It wakes the waiters as well, which makes four
  // wakes for four commands.
  Command(kMenuReadSkipMode);
  EXPECT_EQ(environment.skip_mode, 1);
  EXPECT_EQ(environment.auto_mode, 1);
  EXPECT_EQ(environment.read_skip_mode, 0);
  EXPECT_EQ(waiter.wakes, 4);
  Command(kMenuEffectsQuality);
  EXPECT_EQ(environment.transition_mode, 2);
  Command(kMenuTextSpeedSlow);
  EXPECT_EQ(environment.text_speed, 60);
  // The waiter lives on this test's stack and the window outlives it, so it has to be taken out
  // before the test returns.
  WindowWaiterRemove(window_, &waiter);
}

// The message parameter decides: 0 asks first and acts only on "ok", while 1 restarts without a
// box. Each step has its own capture in its own block, so one answer ends before the next begins.
TEST_F(GameWindowMenusTest, ReturnToTitleAsksUnlessTheScriptSaysNot) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  {
    MessageBoxCapture boxes("cancel");
    Command(kMenuReturnToTitle);
    EXPECT_EQ(environment.restart_request, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0], (ShownBox{"確認", "タイトルへ戻りますか？", "okcancel", "cancel"}));
  }
  {
    MessageBoxCapture boxes("ok");
    Command(kMenuReturnToTitle);
    EXPECT_EQ(environment.restart_request, 1);
  }
  // The "ok" step left this at 1. Without the reset the last step would pass even if its command
  // did nothing.
  environment.restart_request = 0;
  {
    MessageBoxCapture boxes;
    Command(kMenuReturnToTitle, 1);
    EXPECT_EQ(environment.restart_request, 1);
    EXPECT_TRUE(boxes.Boxes().empty());
  }
}

TEST_F(GameWindowMenusTest, EscapeAsksBeforeTheWindowCloses) {
  {
    MessageBoxCapture boxes("cancel");
    // Escape and a close message lead to the same question. The cancelled one must leave both the
    // window and the quit request untouched.
    TestKeyPush(window_.handle, "Escape", true);
    TestKeyPush(window_.handle, "Escape", false);
    TestEventFence();
    TestEventFence();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0],
              (ShownBox{"確認", "終了します。よろしいですか？", "okcancel", "cancel"}));
    EXPECT_TRUE(WindowExists(window_.handle));
    EXPECT_EQ(SystemEnvironmentGet().quit_request, 0);
  }
  MessageBoxCapture boxes("ok");
  MessageSend(window_.handle, WM_CLOSE, 0, 0);
  EXPECT_EQ(SystemEnvironmentGet().quit_request, 1);
  EXPECT_FALSE(WindowExists(window_.handle));
  // The window is already gone, so teardown must not destroy it again.
  window_.handle = kNoWindow;
}

// The slot menus follow the save folder: a new save enables its load item with its date and
// title, and a second title saved within the same minute shows too.
TEST_F(GameWindowMenusTest, TheRefresherShowsNewSavesAndTheirTitlesInTheSlotMenus) {
  const GameWindowMenus& menus = GameWindowMenusGet();
  // Both slot menus have to show the same text, beginning with the slot number and ending with the
  // title. The size check comes first because the subtraction is unsigned: for a text shorter than
  // the title it would wrap round, and compare would throw.
  const auto shows = [&](const std::string& title) {
    return Eventually([&] {
      const std::optional<PopupMenuItem> load = menus.load_slots.ItemGet(kMenuLoadSlotFirst + 3);
      const std::optional<std::string> save = menus.save_slots.ItemTextGet(kMenuSaveSlotFirst + 3);
      return load && !load->grayed && load->text.rfind("03:[ ", 0) == 0 &&
             load->text.size() > title.size() &&
             load->text.compare(load->text.size() - title.size(), title.size(), title) == 0 &&
             save == load->text;
    });
  };
  // Waits until the empty slot has its grayed item, so that the later change can only come from
  // the save.
  ASSERT_TRUE(Eventually([&] {
    const std::optional<PopupMenuItem> load = menus.load_slots.ItemGet(kMenuLoadSlotFirst + 3);
    return load && load->grayed;
  }));
  ScriptContext context;
  ASSERT_TRUE(SaveDataSlotWriteTitled(3, context, "First"));
  EXPECT_TRUE(shows("First"));
  // The date in the text may be the same for both saves, so the title is what shows that the item
  // was read again.
  ASSERT_TRUE(SaveDataSlotWriteTitled(3, context, "Second"));
  EXPECT_TRUE(shows("Second"));
}

TEST_F(GameWindowMenusTest, TheCursorHidesAfterTheAutoHideTimeAndAMoveShowsItAgain) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Short enough to run out well within the ten seconds of polling.
  environment.cursor_auto_hide_time = 200;
  TestMouseMovePush(window_.handle, 100, 100);
  EXPECT_TRUE(Eventually([&] {
    // The fence lets the window handle its pending events before the flag is read.
    TestEventFence();
    return window_.cursor_hidden == 1;
  }));
  // Long enough that the cursor is still shown when it is looked at.
  environment.cursor_auto_hide_time = 600000;
  TestMouseMovePush(window_.handle, 101, 100);
  TestEventFence();
  TestEventFence();  // the show it posted
  EXPECT_EQ(window_.cursor_hidden, 0);
}

// A window made smaller comes back at the game size, centred; a bigger one is left alone.
TEST_F(GameWindowMenusTest, AWindowMadeSmallerComesBackAtTheGameSizeCentred) {
  const DisplayMode screen = DesktopModeGet();
  // Integer division, the same for each case. On a 1920 x 1080 desktop this would be (640, 300).
  const Point centre{(screen.width - 640) / 2, (screen.height - 480) / 2};
  struct Case {
    int width, height;
    bool restored;
  };
  // One side below the game size is enough to restore the window, even by a single pixel as with
  // 639. Only the last case has neither side smaller.
  const Case cases[] = {{320, 240, true}, {639, 480, true}, {640, 200, true}, {800, 600, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    // Each case starts from the same place and size, since the one before may have moved the
    // window. The point (10, 20) also shows whether the larger window stayed where it was.
    ASSERT_TRUE(WindowPlace(window_.handle, 10, 20, 640, 480));
    TestEventFence();
    ASSERT_TRUE(TestWindowResize(window_.handle, c.width, c.height));
    TestEventFence();
    int width = 0, height = 0;
    ASSERT_TRUE(TestWindowAreaSizeGet(window_.handle, &width, &height));
    const Point origin = ClientToScreen(window_.handle, {0, 0});
    if (c.restored) {
      EXPECT_EQ(width, 640);
      EXPECT_EQ(height, 480);
      EXPECT_EQ(origin.x, centre.x);
      EXPECT_EQ(origin.y, centre.y);
      EXPECT_TRUE(WindowStyleGet(window_.handle) & WS_VISIBLE);
    } else {
      EXPECT_EQ(width, c.width);
      EXPECT_EQ(height, c.height);
      EXPECT_EQ(origin.x, 10);
      EXPECT_EQ(origin.y, 20);
    }
    // The wanted position is the centre either way.
    EXPECT_EQ(window_.x, centre.x);
    EXPECT_EQ(window_.y, centre.y);
  }
}

// A display change remembers the desktop's mode, or repaints the whole window when the new
// mode is the window's own size.
TEST_F(GameWindowMenusTest, ADisplayChangeRemembersTheDesktopOrRepaintsAWindowOfItsSize) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  const DisplayMode screen = DesktopModeGet();
  // The first half needs a desktop unlike the 640-wide window, or the change would take the
  // repainting path instead.
  ASSERT_GT(screen.width, 640);
  // Zeros are no real mode, so values equal to the screen's must have been written by the display
  // change.
  environment.desktop_width = environment.desktop_height = environment.desktop_bits_per_pixel = 0;
  TestDisplayConnectedPush();
  TestEventFence();
  EXPECT_EQ(environment.desktop_width, screen.width);
  EXPECT_EQ(environment.desktop_height, screen.height);
  EXPECT_EQ(environment.desktop_bits_per_pixel, screen.bits_per_pixel);

  // Destroying the game window would end the loop: the window takes the screen's size instead.
  window_.width = screen.width;
  window_.height = screen.height;
  environment.desktop_width = 0;
  // The shown image is marked at two corners; the present copies the composed frame over it.
  Surface& shown = window_.shown_image;
  // The first and last pixels are opposite corners, so a repaint of only part of the window would
  // leave one of the marks standing.
  uint32_t* const first = &shown.Row(shown.colourPixels, 0)[0];
  uint32_t* const last = &shown.Row(shown.colourPixels, shown.height - 1)[shown.width - 1];
  *first = *last = 0x123456;
  TestDisplayConnectedPush();
  TestEventFence();
  // Still 0, so this path repaints and does not remember the mode.
  EXPECT_EQ(environment.desktop_width, 0);
  const Surface& composed = window_.composed_frame;
  EXPECT_EQ(*first, composed.Row(composed.colourPixels, 0)[0]);
  EXPECT_EQ(*last, composed.Row(composed.colourPixels, composed.height - 1)[composed.width - 1]);
  // Rules out a composed frame that happens to hold the mark's colour, which would make the
  // comparisons above pass without a repaint.
  EXPECT_NE(*first, 0x123456u);
}

TEST(FontFaceMenuTest, VerticalFacesAreSkippedAndTheThousandthIsTheLast) {
  GameWindowMenus menus;
  FontFaceMenuAdd(menus, "@IPAGothic");
  // The face beginning with "@", the Windows mark for vertical writing, uses up no number, so
  // Face0 gets 1. Numbers 1 to 999 go to Face0 to Face998, and the last two faces are refused.
  for (int i = 0; i < 1001; ++i) FontFaceMenuAdd(menus, "Face" + std::to_string(i));
  EXPECT_EQ(menus.fonts.ItemCount(), 999);
  EXPECT_EQ(menus.font_counter, 1000);
  EXPECT_FALSE(menus.fonts.ItemTextGet(kMenuFontFirst).has_value());
  EXPECT_EQ(menus.fonts.ItemTextGet(kMenuFontFirst + 1), "Face0");
}

}  // namespace
}  // namespace tarn
