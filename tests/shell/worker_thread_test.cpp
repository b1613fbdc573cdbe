#include "shell/worker_thread.h"

#include <gtest/gtest.h>

#include <atomic>

namespace tarn {
namespace {

// Polls its stop flag like every engine thread.
void PollingRoutine(WorkerThread& thread, std::atomic<int>& runs, std::atomic<int>& running,
                    std::atomic<int>& most_at_once) {
  ++runs;
  const int now = ++running;
  if (now > most_at_once) most_at_once = now;
  while (!thread.stop_flag) Sleep(1);
  --running;
}

TEST(WorkerThreadTest, StopsJoinsAndRestarts) {
  std::atomic<int> runs = 0, running = 0, most_at_once = 0;
  WorkerThread thread;
  ASSERT_TRUE(WorkerThreadStart(
      thread, [&](WorkerThread& self) { PollingRoutine(self, runs, running, most_at_once); }));
  EXPECT_TRUE(WorkerThreadRunning(thread));
  WorkerThreadStopWait(thread, kWorkerThreadStopTimeout);
  EXPECT_FALSE(WorkerThreadRunning(thread));
  EXPECT_EQ(runs, 1);

  ASSERT_TRUE(WorkerThreadRestart(thread));
  // A restart while the thread runs stops it first: never two routines on one object.
  ASSERT_TRUE(WorkerThreadRestart(thread));
  WorkerThreadClose(thread);
  EXPECT_EQ(runs, 3);
  EXPECT_EQ(most_at_once, 1);
  EXPECT_EQ(running, 0);
}

TEST(WorkerThreadTest, StopSetsTheWakeEventAndNeverStartedReturnsAtOnce) {
  WorkerThread idle;
  WorkerThreadStopWait(idle, kInfinite);    // would hang if it waited for a thread
  EXPECT_FALSE(WorkerThreadRestart(idle));  // no routine stored

  Event wake(false);
  WorkerThread sleeper;
  sleeper.wake_event = &wake;
  std::atomic<bool> woken = false;
  ASSERT_TRUE(WorkerThreadStart(sleeper, [&](WorkerThread& self) {
    while (!self.stop_flag) wake.Wait(kInfinite);
    woken = true;
  }));
  WorkerThreadClose(sleeper);
  EXPECT_TRUE(woken);
  EXPECT_FALSE(WorkerThreadAnyAbandoned());
}

TEST(WorkerThreadTest, ThreadThatIgnoresItsStopFlagIsAbandonedNotKilled) {
  std::atomic<bool> release = false, ended = false;
  {
    WorkerThread stubborn("stubborn thread");
    ASSERT_TRUE(WorkerThreadStart(stubborn, [&](WorkerThread&) {
      while (!release) Sleep(1);
      ended = true;
    }));
    testing::internal::CaptureStderr();
    WorkerThreadStopWait(stubborn, 50);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tarn: stubborn thread did not end within 50 ms; it is left running\n");
    EXPECT_TRUE(WorkerThreadAnyAbandoned());
    EXPECT_TRUE(WorkerThreadRunning(stubborn));
    // Its routine still runs on the object, so no second one may start there.
    EXPECT_FALSE(WorkerThreadRestart(stubborn));

    release = true;
    while (WorkerThreadRunning(stubborn)) Sleep(1);
    EXPECT_TRUE(ended);
    // Once it has ended of its own accord the object is usable again.
    release = false;
    ended = false;
    ASSERT_TRUE(WorkerThreadRestart(stubborn));
    release = true;
    WorkerThreadClose(stubborn);
    EXPECT_TRUE(ended);
  }
}

}  // namespace
}  // namespace tarn
