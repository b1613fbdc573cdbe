/*
 * Drives a real window with pushed input events and checks its input counters, its table of
 * waiters, the skip check, full-screen switching and the region built from a frame. The fixture
 * starts the UI thread, resets the shared system environment and creates the window, then undoes
 * this in reverse. Pushed events take effect when the window handles them, so tests call
 * TestEventFence before reading a counter or a waiter's messages. Two tests add a second thread to
 * check the hand-over between the window's thread and the game's.
 */
#include "shell/window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/key_state.h"
#include "platform/sync.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {
namespace {

// Keeps the message numbers in order of arrival, so that back() is the last one the window handed
// on.
class RecordingWaiter : public WindowWaiter {
 public:
  void WaiterMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t) override {
    messages.push_back(message);
  }
  std::vector<uint32_t> messages;
};

class WindowTest : public testing::Test {
 protected:
  // The UI thread must run before the window can be created. The environment and the key state are
  // shared by the whole process, so both are put back to their start values here.
  void SetUp() override {
    ASSERT_TRUE(UiThreadInit());
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
    KeyStateClear();
    ASSERT_TRUE(window.WindowCreate());
  }
  // The window goes before the UI thread that serves it. The environment is reset again so that a
  // skip mode, a quit request or a full-screen flag set by a test does not reach the next one.
  void TearDown() override {
    window.WindowDestroy();
    UiThreadShutdown();
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  }
  WindowHandle handle() const { return window.handle; }

  Window window;
};

// Return goes down, repeats, goes down again, comes up and goes down once more: two presses, with
// the key still held at the end. The A key belongs to neither key counter. Mouse button 1 is left,
// 2 middle and 3 right.
TEST_F(WindowTest, InputCountersCountPressesOnceAndWheelNotchesTruncated) {
  const WindowHandle h = handle();
  // A held decide key counts once: a repeat and a second key-down before the key-up do not.
  TestKeyPush(h, "Return", true);
  TestKeyPush(h, "Return", true, true);
  TestKeyPush(h, "Return", true);
  TestKeyPush(h, "Return", false);
  TestKeyPush(h, "Return", true);
  TestKeyPush(h, "Space", true);
  TestKeyPush(h, "Space", true, true);
  TestKeyPush(h, "A", true);
  for (int i = 0; i < 2; ++i) {
    TestMouseButtonPush(h, 1, 10, 10, true);
    TestMouseButtonPush(h, 1, 10, 10, false);
  }
  TestMouseButtonPush(h, 3, 10, 10, true);
  TestMouseButtonPush(h, 2, 10, 10, true);
  // The half notch adds nothing: 2, 0.5 and -1 must leave the count at 1.
  TestWheelPush(h, 2);
  TestWheelPush(h, 0.5f);
  TestWheelPush(h, -1);
  TestEventFence();
  EXPECT_EQ(window.decide_key.count, 2);
  EXPECT_EQ(window.decide_key.down, 1);
  EXPECT_EQ(window.window_erase_key.count, 1);
  EXPECT_EQ(window.left_button.count, 2);
  EXPECT_EQ(window.left_button.down, 0);
  EXPECT_EQ(window.right_button.count, 1);
  EXPECT_EQ(window.middle_button.count, 1);
  EXPECT_EQ(window.wheel_count, 1);
}

// The counters are written on the thread that dispatches messages and read on another. The fence
// in the game thread can return only because this thread runs the message loop meanwhile, so the
// loop has to come before the join.
TEST_F(WindowTest, CountersAreSeenByAnotherThreadAfterTheFence) {
  int32_t seen = -1;
  std::thread game([&] {
    TestMouseButtonPush(handle(), 1, 5, 5, true);
    TestKeyPush(handle(), "Return", true);
    TestEventFence();
    seen = window.left_button.count + window.decide_key.count;
    // Consuming uses up the left click alone; the decide key stays fresh, which the last two
    // checks tell apart.
    window.left_button.Consume();
    // Ends the message loop below; without it MessageGet would go on waiting and the join would
    // not be reached.
    QuitMessagePost(0);
  });
  Message message;
  while (MessageGet(&message)) MessageDispatch(message);
  game.join();
  EXPECT_EQ(seen, 2);
  EXPECT_FALSE(window.left_button.Fresh());
  EXPECT_TRUE(window.decide_key.Fresh());
}

TEST_F(WindowTest, WaitersAreRegisteredOnceAndReceiveWhatTheProcedureHandsOn) {
  RecordingWaiter waiter, stranger;
  EXPECT_TRUE(WindowWaiterAdd(window, &waiter));
  EXPECT_FALSE(WindowWaiterAdd(window, &waiter));
  EXPECT_EQ(window.waiters.Count(), 1);
  WindowWaiterRemove(window, &stranger);  // not registered: nothing changes
  EXPECT_EQ(window.waiters.Count(), 1);
  // A right click without a popup menu is counted and handed on.
  TestMouseButtonPush(handle(), 3, 1, 1, true);
  TestEventFence();
  EXPECT_EQ(window.right_button.count, 1);
  ASSERT_FALSE(waiter.messages.empty());
  EXPECT_EQ(waiter.messages.back(), WM_RBUTTONDOWN);
  WindowWaiterRemove(window, &waiter);
  for (const WindowWaiter* slot : window.waiters.Snapshot()) EXPECT_EQ(slot, nullptr);
  // The slot is empty before the removal notice goes out: the waiter never sees it.
  TestEventFence();
  EXPECT_NE(waiter.messages.back(), MsgWaiterRemoved);
}

// One waiter more than the table holds. The extra one is refused until slot 3 is freed, and then
// takes that very slot instead of one at the end.
TEST_F(WindowTest, SixteenWaitersFillTheTable) {
  std::vector<RecordingWaiter> waiters(WindowWaiterTable::kCapacity + 1);
  for (int i = 0; i < WindowWaiterTable::kCapacity; ++i) {
    EXPECT_TRUE(WindowWaiterAdd(window, &waiters[size_t(i)]));
  }
  EXPECT_FALSE(WindowWaiterAdd(window, &waiters.back()));
  WindowWaiterRemove(window, &waiters[3]);
  EXPECT_TRUE(WindowWaiterAdd(window, &waiters.back()));
  EXPECT_EQ(window.waiters.Snapshot()[3], &waiters.back());
  // The table holds plain pointers, and the vector dies before TearDown destroys the window, so
  // all must be taken out here. Removing waiters[3] a second time changes nothing.
  for (RecordingWaiter& waiter : waiters) WindowWaiterRemove(window, &waiter);
}

// The order is what counts: the quit request is set first, then message 2 goes to the waiters, and
// then their slots are emptied. A waiter woken by that message can thus rely on finding the
// request.
TEST_F(WindowTest, DestroyWakesEveryWaiterWithTheQuitRequestSetBeforeRemovingThem) {
  struct QuitSeeingWaiter : RecordingWaiter {
    void WaiterMessage(WindowHandle h, uint32_t message, uintptr_t w, intptr_t l) override {
      // Read inside the call, because a look after WindowDestroy could not tell whether the flag
      // was set before or after the wake.
      if (message == 2) quit_seen = SystemEnvironmentGet().quit_request.load();
      RecordingWaiter::WaiterMessage(h, message, w, l);
    }
    uint8_t quit_seen = 0;
  };
  QuitSeeingWaiter first, second;
  WindowWaiterAdd(window, &first);
  WindowWaiterAdd(window, &second);
  // TearDown calls WindowDestroy again, so a second call on a destroyed window has to be harmless.
  window.WindowDestroy();
  for (const QuitSeeingWaiter* waiter : {&first, &second}) {
    ASSERT_FALSE(waiter->messages.empty());
    EXPECT_EQ(waiter->messages.back(), 2u);
    EXPECT_EQ(waiter->quit_seen, 1);
  }
  EXPECT_EQ(window.destroyed, 1);
  EXPECT_EQ(window.handle.load(), kNoWindow);
  for (const WindowWaiter* slot : window.waiters.Snapshot()) EXPECT_EQ(slot, nullptr);
}

// Once WindowWaiterRemove returns, its caller may free the waiter. Removal must therefore block
// while another thread is still inside that waiter's WaiterMessage.
TEST_F(WindowTest, RemovalFromAnotherThreadWaitsForTheCallInProgress) {
  struct SlowWaiter : WindowWaiter {
    void WaiterMessage(WindowHandle, uint32_t message, uintptr_t, intptr_t) override {
      if (message != 2) return;
      entered.Set();
      // Long enough for a removal that does not wait to return first and read left as false.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      left = true;
    }
    Event entered{true, false};
    std::atomic<bool> left{false};
  };
  SlowWaiter waiter;
  WindowWaiterAdd(window, &waiter);
  bool left_when_removed = false;
  std::thread game([&] {
    // Holds the removal back until the call is under way; a removal before that would find nothing
    // to wait for.
    waiter.entered.Wait();
    WindowWaiterRemove(window, &waiter);
    left_when_removed = waiter.left;
  });
  WindowWaitersWake(window);
  game.join();
  EXPECT_TRUE(left_when_removed);
}

// Changes one condition at a time, so that each answer can be put down to the line before it.
// Nothing skips until cut_short_allowed is set, and even then a skip mode, a fresh click or the
// held skip key is needed.
TEST_F(WindowTest, SkipCheckFollowsCutShortSkipKeysModesAndFreshClicks) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  EXPECT_FALSE(WindowSkipCheck(window));  // cutting short not allowed
  window.cut_short_allowed = 1;
  EXPECT_FALSE(WindowSkipCheck(window));
  environment.skip_mode = 1;
  EXPECT_TRUE(WindowSkipCheck(window));
  environment.skip_mode = 0;
  window.left_button.ButtonDown();
  EXPECT_TRUE(WindowSkipCheck(window));
  // The click is still unconsumed here, so it is auto mode alone that turns the answer to false.
  environment.auto_mode = 1;
  EXPECT_FALSE(WindowSkipCheck(window));
  environment.auto_mode = 0;
  window.left_button.Consume();
  EXPECT_FALSE(WindowSkipCheck(window));
  TestKeyPush(handle(), "Left Ctrl", true);  // the default skip-while-held key
  TestEventFence();
  EXPECT_TRUE(WindowSkipCheck(window));
  TestKeyPush(handle(), "Left Ctrl", false);
  TestEventFence();
}

// With 8 bits per pixel the request to leave is refused and the flag stays 1. The same request at
// 32 bits is carried out.
TEST_F(WindowTest, LeavingFullScreenKeepsItOnAnEightBitDesktopAndDoesNotWaitWithoutModeChange) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.desktop_bits_per_pixel = 8;
  WindowFullScreenSet(window, true);
  EXPECT_EQ(environment.full_screen, 1);
  EXPECT_TRUE(WindowIsFullScreen(handle()));
  WindowFullScreenSet(window, false);
  EXPECT_EQ(environment.full_screen, 1);

  // A game window as large as the screen: the mode never changed, so nothing is waited for.
  environment.desktop_bits_per_pixel = 32;
  const DisplayMode screen = DesktopModeGet();
  window.width = screen.width;
  window.height = screen.height;
  const auto start = std::chrono::steady_clock::now();
  // The flag is still 1 after the refused request, so this call really leaves full screen.
  WindowFullScreenSet(window, false);
  // A generous bound: it catches a wait for a mode change that does not come, not a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(environment.full_screen, 0);
  EXPECT_FALSE(WindowIsFullScreen(handle()));
}

// Needs no fixture, as the region is built from composed_frame alone and no window is created.
TEST(WindowRegionTest, RunsThatDifferFromTheBottomLeftColourBecomeRowRectangles) {
  Window window;
  ASSERT_TRUE(SurfaceCreate(window.composed_frame, 4, 2, 32));
  // Stored bottom row first: the key is the bottom-left pixel; the alpha byte does not count.
  const uint32_t pixels[8] = {0x00FF00, 0xFF00FF00, 0x123456, 0x123456,
                              0x000001, 0x00FF00,   0x00FF00, 0x222222};
  std::copy(std::begin(pixels), std::end(pixels), window.composed_frame.colourPixels);
  WindowRegionBuild(window);
  // Right and bottom edges are exclusive: left 2 and right 4 cover pixels 2 and 3. The rectangles
  // come in stored order, so the bottom row is first although its y is larger.
  const std::vector<SurfaceRect>& rects = window.region_building.rects;
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].left, 2);  // bottom row (y 1): x 2 to 4
  EXPECT_EQ(rects[0].top, 1);
  EXPECT_EQ(rects[0].right, 4);
  EXPECT_EQ(rects[1].left, 0);  // top row (y 0): x 0, then x 3
  EXPECT_EQ(rects[1].right, 1);
  EXPECT_EQ(rects[1].top, 0);
  EXPECT_EQ(rects[2].left, 3);
  EXPECT_EQ(rects[2].bottom, 1);
}

}  // namespace
}  // namespace tarn
