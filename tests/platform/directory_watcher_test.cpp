/*
 * Makes real changes on disk and checks what the watcher's wait returns for them, for a stop and
 * for a folder that cannot be opened. The relative names given to the watcher rely on the
 * temporary game folder being the current directory, so each test creates that folder first. A
 * wait of 0 serves as a poll, while kInfinite is used where a wake must come.
 */
#include "platform/directory_watcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <thread>

#include "platform/sync.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

using WaitResult = DirectoryWatcher::WaitResult;

TEST(DirectoryWatcherTest, SeesWritesMovesAndDeletions) {
  TempGameFolder folder;
  // Made before the watch opens, so only the later rename can report this file.
  folder.Write("elsewhere/savedata.002", "moved in");
  std::filesystem::create_directory("watched");
  DirectoryWatcher watcher;
  ASSERT_TRUE(watcher.Open("watched"));
  EXPECT_EQ(watcher.Wait(0), WaitResult::TimedOut);

  folder.Write("watched/savedata.001", "written");
  EXPECT_EQ(watcher.Wait(kInfinite), WaitResult::Changed);
  EXPECT_EQ(watcher.Wait(0), WaitResult::TimedOut);  // one wake for the whole burst

  std::filesystem::rename("elsewhere/savedata.002", "watched/savedata.002");
  EXPECT_EQ(watcher.Wait(kInfinite), WaitResult::Changed);
  std::filesystem::remove("watched/savedata.001");
  EXPECT_EQ(watcher.Wait(kInfinite), WaitResult::Changed);
  // Changes elsewhere do not wake it.
  folder.Write("other.txt", "x");
  // That no wake comes can only be shown by a bounded wait; kInfinite would hang here.
  EXPECT_EQ(watcher.Wait(20), WaitResult::TimedOut);
}

TEST(DirectoryWatcherTest, StopWakesAWaiterAtOnceAndStays) {
  TempGameFolder folder;
  DirectoryWatcher watcher;
  ASSERT_TRUE(watcher.Open("."));
  WaitResult result = WaitResult::Failed;
  std::thread waiter([&] { result = watcher.Wait(kInfinite); });
  // Lets the waiter get into its wait first. If it is late, the result is the same, because a stop
  // also holds for waits begun after it.
  Sleep(20);
  watcher.Stop();
  // The join must come before result is read, as the waiter thread writes it without a lock.
  waiter.join();
  EXPECT_EQ(result, WaitResult::Stopped);
  EXPECT_EQ(watcher.Wait(kInfinite), WaitResult::Stopped);
  // Reopening starts afresh.
  ASSERT_TRUE(watcher.Open("."));
  EXPECT_EQ(watcher.Wait(0), WaitResult::TimedOut);
}

TEST(DirectoryWatcherTest, FailsWithoutAFolder) {
  TempGameFolder folder;
  DirectoryWatcher watcher;
  EXPECT_EQ(watcher.Wait(0), WaitResult::Failed);
  EXPECT_FALSE(watcher.Open("missing"));
  EXPECT_EQ(watcher.Wait(0), WaitResult::Failed);
  watcher.Stop();  // harmless when nothing is open
}

}  // namespace
}  // namespace tarn
