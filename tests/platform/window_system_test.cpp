/*
 * Checks how input events and cross-thread calls turn into window messages, and how window points
 * map to game points. Events pushed through the test seam pass through the event loop to
 * RecordingProc, which logs them in `received`. TestEventFence therefore has to stand between a
 * push and the checks that depend on it. The thread test runs the message loop itself until the
 * quit message, and the viewport test is plain arithmetic without a window.
 */
#include "platform/window_system.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/key_state.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"

namespace tarn {
namespace {

std::vector<Message> received;

intptr_t RecordingProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_NCCREATE) return 1;
  // WM_CLOSE, WM_ACTIVATE and WM_CONTEXTMENU are numbered below WM_KEYDOWN and have to be named
  // one by one. Everything from WM_KEYDOWN up, including the WM_USER range, is logged anyway.
  if (message >= WM_KEYDOWN || message == WM_CLOSE || message == WM_ACTIVATE ||
      message == WM_CONTEXTMENU) {
    received.push_back({window, message, wparam, lparam});
  }
  // Doubling wparam gives the sender a result that only this procedure can have produced, such as
  // 42 for 21.
  if (message == WM_USER) return intptr_t(wparam) * 2;
  return DefaultWindowProc(window, message, wparam, lparam);
}

class WindowSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UiThreadInit());
    WindowClassRegister({"RecordingClass", RecordingProc});
    // The log lives at file scope because a window procedure has no fixture to reach, so it must
    // be emptied for each test.
    received.clear();
  }
  void TearDown() override { UiThreadShutdown(); }

  WindowHandle Create(int32_t width, int32_t height) {
    WindowCreateParams params;
    params.class_name = "RecordingClass";
    params.width = width;
    params.height = height;
    return WindowHandleCreate(params);
  }

  // Picks out one kind of message in order of arrival, so that index 0 is the earliest.
  std::vector<Message> Received(uint32_t message) {
    std::vector<Message> found;
    for (const Message& m : received) {
      if (m.message == message) found.push_back(m);
    }
    return found;
  }
};

TEST_F(WindowSystemTest, SendFromAnotherThreadReturnsTheResultAndZeroOnceTheLoopEnded) {
  const WindowHandle window = Create(0, 0);
  ASSERT_NE(window, kNoWindow);
  EXPECT_EQ(MessageSend(window, WM_USER, 5, 0), 10);  // from the UI thread: called directly
  // Both start at values the test does not expect, so a thread that never assigned them would fail
  // the checks.
  intptr_t during = 0, after = -1;
  bool post_after = true;
  std::thread other([&] {
    // This send waits for the UI thread, which answers it while running the loop below.
    during = MessageSend(window, WM_USER, 21, 0);
    // Posted before the quit request, so the loop still delivers it. The post made after the loop
    // has ended is refused, which is why just one such message, with wparam 7, is logged.
    MessagePost(window, WM_USER + 1, 7, 0);
    QuitMessagePost(3);
    while (!MessageLoopEnded()) std::this_thread::yield();
    after = MessageSend(window, WM_USER, 21, 0);
    post_after = MessagePost(window, WM_USER + 1, 8, 0);
  });
  Message message;
  while (MessageGet(&message)) MessageDispatch(message);
  // The thread's results are plain variables and may be read only after the join.
  other.join();
  // MessageGet returns false for the quit message but still fills it in.
  EXPECT_EQ(message.message, WM_QUIT);
  EXPECT_EQ(QuitCodeGet(), 3);
  EXPECT_EQ(during, 42);
  EXPECT_EQ(after, 0);
  EXPECT_FALSE(post_after);
  ASSERT_EQ(Received(WM_USER + 1).size(), 1u);
  EXPECT_EQ(Received(WM_USER + 1)[0].wparam, 7u);
}

TEST_F(WindowSystemTest, KeysBecomeVirtualKeyMessagesAndFeedTheHeldKeyTable) {
  const WindowHandle window = Create(640, 480);
  struct Case {
    const char* name;
    uint32_t virtual_key;
  };
  const Case cases[] = {
      {"Return", VK_RETURN}, {"Space", VK_SPACE}, {"A", 'A'},           {"0", '0'},
      {"F5", VK_F1 + 4},     {"Left", VK_LEFT},   {"PageUp", VK_PRIOR}, {"Escape", VK_ESCAPE}};
  for (const Case& c : cases) {
    received.clear();
    ASSERT_TRUE(TestKeyPush(window, c.name, true));
    TestEventFence();
    EXPECT_TRUE(KeyStateIsDown(c.virtual_key)) << c.name;
    ASSERT_TRUE(TestKeyPush(window, c.name, false));
    TestEventFence();
    EXPECT_FALSE(KeyStateIsDown(c.virtual_key)) << c.name;
    ASSERT_EQ(received.size(), 2u) << c.name;
    EXPECT_EQ(received[0].message, WM_KEYDOWN) << c.name;
    EXPECT_EQ(received[0].wparam, c.virtual_key) << c.name;
    // Bit 30 of lparam tells whether the key was already down, so it is clear on a first press.
    EXPECT_EQ(received[0].lparam & (1 << 30), 0) << c.name;
    EXPECT_EQ(received[1].message, WM_KEYUP) << c.name;
  }
  // A repeat carries the previous-state bit; Alt held turns keys into system keys.
  received.clear();
  TestKeyPush(window, "Left Ctrl", true);
  TestKeyPush(window, "Left Ctrl", true, true);
  TestKeyPush(window, "Left Alt", true);
  TestKeyPush(window, "Return", true);
  TestKeyPush(window, "Return", false);
  TestEventFence();
  EXPECT_TRUE(KeyStateIsDown(VK_CONTROL));
  EXPECT_TRUE(KeyStateIsDown(VK_LCONTROL));
  // The five are Ctrl down, Ctrl repeated, Alt down, Return down and Return up. Return is at index
  // 3 and 4. The message names plain VK_CONTROL, while the key table marks both that and the left
  // key.
  ASSERT_EQ(received.size(), 5u);
  EXPECT_EQ(received[0].wparam, VK_CONTROL);
  EXPECT_NE(received[1].lparam & (1 << 30), 0);
  EXPECT_EQ(received[3].message, WM_SYSKEYDOWN);
  EXPECT_EQ(received[4].message, WM_SYSKEYUP);
  EXPECT_EQ(received[4].wparam, VK_RETURN);
  // Focus lost: nothing is held any more.
  TestFocusPush(window, false);
  TestEventFence();
  // Neither Ctrl nor Alt was released, so only the loss of focus can have cleared them.
  EXPECT_FALSE(KeyStateIsDown(VK_CONTROL));
  EXPECT_FALSE(KeyStateIsDown(VK_MENU));
}

TEST_F(WindowSystemTest, MouseButtonsAndWheelCarryGameCoordinatesAndNotches) {
  const WindowHandle window = Create(640, 480);
  TestMouseButtonPush(window, 1, 100, 50, true);
  TestMouseButtonPush(window, 1, 101, 51, false);
  TestMouseButtonPush(window, 3, 639, 479, true);
  TestWheelPush(window, 2, 10, 20);
  TestWheelPush(window, -1, 10, 20);
  TestWheelPush(window, 0.5f, 10, 20);
  TestEventFence();
  const auto down = Received(WM_LBUTTONDOWN);
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].lparam, intptr_t(MakeLong(100, 50)));
  EXPECT_EQ(down[0].wparam & MK_LBUTTON, MK_LBUTTON);
  ASSERT_EQ(Received(WM_LBUTTONUP).size(), 1u);
  ASSERT_EQ(Received(WM_RBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Received(WM_RBUTTONDOWN)[0].lparam, intptr_t(MakeLong(639, 479)));
  const auto wheel = Received(WM_MOUSEWHEEL);
  ASSERT_EQ(wheel.size(), 3u);
  // A full notch counts 120, so 2 gives 240 and 0.5 gives 60. The high word has to be read as
  // signed, because -120 is stored as 65416.
  EXPECT_EQ(int16_t(HighWord(uint32_t(wheel[0].wparam))), 240);
  EXPECT_EQ(int16_t(HighWord(uint32_t(wheel[1].wparam))), -120);
  EXPECT_EQ(int16_t(HighWord(uint32_t(wheel[2].wparam))), 60);
  // A window area larger than the game (as in full screen) maps back through the viewport.
  received.clear();
  // The picture is scaled by 1.5, the smaller of 1280 / 640 and 720 / 480, to 960 x 720, which
  // leaves a bar of 160 on each side. Window x 1119 becomes (1119 - 160) / 1.5, which is 639 once
  // the fraction is dropped.
  ASSERT_TRUE(WindowPlace(window, 0, 0, 1280, 720));
  TestMouseButtonPush(window, 1, 160, 0, true);
  TestMouseButtonPush(window, 1, 1119, 719, false);
  TestMouseMovePush(window, 100, 360);
  TestEventFence();
  ASSERT_EQ(Received(WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(Received(WM_LBUTTONDOWN)[0].lparam, intptr_t(MakeLong(0, 0)));
  EXPECT_EQ(Received(WM_LBUTTONUP)[0].lparam, intptr_t(MakeLong(639, 479)));
  const Message move = Received(WM_MOUSEMOVE).at(0);
  // A point in the left bar is not clamped: (100 - 160) / 1.5 is -40. The word needs the signed
  // cast to show that.
  EXPECT_EQ(int16_t(LowWord(uint32_t(move.lparam))), -40);
  EXPECT_EQ(int16_t(HighWord(uint32_t(move.lparam))), 240);
  // The menu key's release asks for the context menu from the keyboard.
  TestKeyPush(window, "Application", true);
  TestKeyPush(window, "Application", false);
  TestEventFence();
  ASSERT_EQ(Received(WM_CONTEXTMENU).size(), 1u);
  // An lparam of -1 in place of a position marks a request made from the keyboard.
  EXPECT_EQ(Received(WM_CONTEXTMENU)[0].lparam, -1);
  // The close box becomes WM_CLOSE, whose default processing destroys the window.
  TestWindowClosePush(window);
  TestEventFence();
  EXPECT_EQ(Received(WM_CLOSE).size(), 1u);
  EXPECT_FALSE(WindowExists(window));
}

TEST(ViewportTest, FullScreenPictureIsFittedCentredAndMappedBack) {
  struct Case {
    int32_t area_width, area_height;
    Viewport expected;
    Point window_point, game_point;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}, {320, 240}, {320, 240}},
      {1280, 720, {160, 0, 960, 720}, {160, 0}, {0, 0}},
      {1280, 720, {160, 0, 960, 720}, {1120, 720}, {640, 480}},
      {1280, 720, {160, 0, 960, 720}, {100, 360}, {-40, 240}},
      {800, 1000, {0, 200, 800, 600}, {400, 500}, {320, 240}},
      {1024, 768, {0, 0, 1024, 768}, {512, 384}, {320, 240}},
  };
  for (const Case& c : cases) {
    // For an area of 800 x 1000 the width decides: the scale is 1.25, the picture 800 x 600, and
    // the 400 rows left over are split into 200 above and 200 below.
    const Viewport v = ViewportFit(c.area_width, c.area_height, 640, 480);
    EXPECT_EQ(v.x, c.expected.x) << c.area_width << "x" << c.area_height;
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
    // Mapping back subtracts the viewport's corner and then undoes the scale, without limiting the
    // result. The point just past the picture's corner, (1120, 720), therefore gives (640, 480).
    const Point p = ViewportToGame(v, 640, 480, c.window_point);
    EXPECT_EQ(p.x, c.game_point.x) << c.area_width << "x" << c.area_height;
    EXPECT_EQ(p.y, c.game_point.y);
  }
}

}  // namespace
}  // namespace tarn
