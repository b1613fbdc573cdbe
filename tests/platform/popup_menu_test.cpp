/*
 * Drives PopupMenuTrack on a 640 x 480 owner window, with the pick coming either from the
 * TARN_POPUPMENU variable or from mouse and key events pushed by a second thread. The window
 * procedure logs what reaches the owner in the shared `received` list, while the menu's own report
 * is captured from standard error, and the tests compare both with the return value. A picked
 * command is posted rather than sent, so Messages, which fences the event loop, has to run before
 * PostedCommand can find it.
 */
#include "platform/popup_menu.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/presenter.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"

namespace tarn {
namespace {

std::vector<Message> received;

intptr_t RecordingProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (message == WM_NCCREATE) return 1;
  // wparam carries the address of the menu being opened. Item 12 sits in the submenu and is ticked
  // before the listing is compared, so its line reads "checked".
  if (message == WM_INITMENUPOPUP) {
    // What the game window does: item states are set as each menu opens.
    reinterpret_cast<PopupMenu*>(wparam)->ItemCheck(12, true);
  }
  // The menu loop, command and mouse messages are numbered above WM_KEYDOWN. Lower ones, such as
  // those sent while a window is created, stay out of the log, or the exact comparison of message
  // lists would fail.
  if (message >= WM_KEYDOWN || message == WM_INITMENUPOPUP) {
    received.push_back({window, message, wparam, lparam});
  }
  return DefaultWindowProc(window, message, wparam, lparam);
}

class PopupMenuTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UiThreadInit());
    WindowClassRegister({"MenuOwner", RecordingProc});
    received.clear();
    WindowCreateParams params;
    params.class_name = "MenuOwner";
    params.width = 640;
    params.height = 480;
    owner_ = WindowHandleCreate(params);
    ASSERT_NE(owner_, kNoWindow);
    // Item texts are CP932 bytes, while the report on standard error is expected to show them
    // converted.
    modes_.ItemAppend(12, "\x92\xe1\x91\xac");  // 低速
    modes_.ItemAppend(13, "\x92\xca\x8f\xed");  // 通常
    root_.ItemAppend(40010, "Quit");
    root_.ItemAppend(0, "Speed", &modes_);
    root_.ItemAppend(40023, "Title");
    // The item has to be appended first, because ItemGray finds it by id and returns false for an
    // id it does not know.
    root_.ItemGray(40023, true);
  }
  void TearDown() override {
    // The variable is removed before the queue is reset, so no pick is carried over into the next
    // test.
    unsetenv("TARN_POPUPMENU");
    PopupMenuQueueReset();
    UiThreadShutdown();
  }

  std::vector<uint32_t> Messages() {
    // The posted command arrives through the loop.
    TestEventFence();
    std::vector<uint32_t> kinds;
    for (const Message& m : received) kinds.push_back(m.message);
    return kinds;
  }

  // Returns the id of the first WM_COMMAND in the log. 0 stands for no command, which is
  // unambiguous here because the one entry with id 0 only opens the submenu.
  int32_t PostedCommand() {
    for (const Message& m : received) {
      if (m.message == WM_COMMAND) return int32_t(m.wparam);
    }
    return 0;
  }

  WindowHandle owner_ = kNoWindow;
  PopupMenu root_;
  PopupMenu modes_;
};

TEST_F(PopupMenuTest, TheQueueChoosesAndEveryItemIsListed) {
  // `picked` is used twice: nonzero means PopupMenuTrack must return true, and its value is the id
  // the posted command must carry.
  struct Case {
    const char* queue;
    int32_t picked;
    const char* answer;
  };
  const Case cases[] = {
      {"13", 13, "popupmenu\t13\n"},      // an item of a submenu
      {"40023", 0, "popupmenu\tnone\n"},  // grayed
      {"777", 0, "popupmenu\tnone\n"},    // no such item
      {"", 0, "popupmenu\tnone\n"},       // nothing left in the queue
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.queue);
    // Each row sets the variable first and resets the queue after it, so that the row runs on its
    // own answer.
    setenv("TARN_POPUPMENU", c.queue, 1);
    PopupMenuQueueReset();
    received.clear();
    testing::internal::CaptureStderr();
    EXPECT_EQ(PopupMenuTrack(&root_, owner_, ClientToScreen(owner_, {10, 10})), c.picked != 0);
    const std::string lines = testing::internal::GetCapturedStderr();
    // The listing goes depth first: the items of "Speed" follow it directly and come before
    // "Title". The first line gives the point back in client coordinates, 10 and 10, although the
    // call was given a screen point.
    EXPECT_EQ(lines, std::string("popupmenuat\t10\t10\tleft\n"
                                 "menuitem\t40010\t-\tQuit\n"
                                 "menuitem\t0\t-\tSpeed\n"
                                 "menuitem\t12\tchecked\t低速\n"
                                 "menuitem\t13\t-\t通常\n"
                                 "menuitem\t40023\tgrayed\tTitle\n") +
                         c.answer);
    const std::vector<uint32_t> kinds = Messages();
    // Entered, both menus initialised, left; the command only when one was picked.
    std::vector<uint32_t> expected = {WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_INITMENUPOPUP,
                                      WM_EXITMENULOOP};
    if (c.picked != 0) expected.push_back(WM_COMMAND);
    EXPECT_EQ(kinds, expected);
    EXPECT_EQ(PostedCommand(), c.picked);
  }
}

TEST_F(PopupMenuTest, ItemChangesReachSubmenusAndUnknownIdsAreLeftAlone) {
  // Item 13 belongs to modes_, so a change made through the root has to search the submenus.
  EXPECT_TRUE(root_.ItemTextSet(13, "x"));
  EXPECT_EQ(root_.ItemTextGet(13), "x");
  EXPECT_FALSE(root_.ItemGray(99, true));
  EXPECT_FALSE(root_.ItemTextGet(99).has_value());
  // Only direct entries count: Quit, Speed and Title. The two items of the submenu are not added.
  EXPECT_EQ(root_.ItemCount(), 3);
}

TEST_F(PopupMenuTest, AClickOnAShownItemPicksItAndNeverReachesTheWindow) {
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();
  std::atomic<bool> done{false};
  // PopupMenuTrack keeps this thread busy until the menu closes, so the click must come from
  // another one. `done` lets that thread out of its wait if the call returns without the overlay
  // having been seen.
  std::thread clicker([&] {
    while (!WindowOverlayShown(owner_) && !done) std::this_thread::yield();
    // The first item of a menu opened at (100, 100).
    TestMouseMovePush(owner_, 130, 115);
    TestMouseButtonPush(owner_, 1, 130, 115, true);
    TestMouseButtonPush(owner_, 1, 130, 115, false);
  });
  testing::internal::CaptureStderr();
  const bool picked = PopupMenuTrack(&root_, owner_, ClientToScreen(owner_, {100, 100}));
  // Set before the join, which could otherwise wait forever on a thread still looking for the
  // overlay.
  done = true;
  clicker.join();
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(picked);
  EXPECT_NE(lines.find("popupmenu\t40010\n"), std::string::npos) << lines;
  EXPECT_FALSE(WindowOverlayShown(owner_));
  const std::vector<uint32_t> kinds = Messages();
  // The press was used up by the overlay, so the owner sees the command but no button message.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), WM_LBUTTONDOWN), 0);
  EXPECT_EQ(PostedCommand(), 40010);
}

TEST_F(PopupMenuTest, EscapeClosesTheShownMenuWithoutAPick) {
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();
  std::atomic<bool> done{false};
  std::thread presser([&] {
    while (!WindowOverlayShown(owner_) && !done) std::this_thread::yield();
    // Pushed only once the overlay is up, so that the key goes to the menu.
    TestKeyPush(owner_, "Escape", true);
  });
  testing::internal::CaptureStderr();
  EXPECT_FALSE(PopupMenuTrack(&root_, owner_, ClientToScreen(owner_, {100, 100})));
  done = true;
  presser.join();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("popupmenu\tnone\n"), std::string::npos);
  EXPECT_EQ(PostedCommand(), 0);
}

}  // namespace
}  // namespace tarn
