#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tarn {
namespace {

TEST(EventTest, AutoResetIsTakenByOneWait) {
  Event event(false, true);
  EXPECT_TRUE(event.Wait(0));
  EXPECT_FALSE(event.Wait(0));
}

TEST(EventTest, ManualResetStaysSetUntilReset) {
  Event event(true, false);
  EXPECT_FALSE(event.Wait(10));
  event.Set();
  EXPECT_TRUE(event.Wait(0));
  EXPECT_TRUE(event.Wait(0));
  event.Reset();
  EXPECT_FALSE(event.IsSet());
}

TEST(EventTest, WaitAnyWakesOnASetFromAnotherThread) {
  Event first(false), second(false);
  std::thread setter([&] {
    Sleep(20);
    second.Set();
  });
  EXPECT_EQ(Event::WaitAny({&first, &second}, kInfinite), 1);
  setter.join();
  EXPECT_EQ(Event::WaitAny({&first, &second}, 5), -1);
}

// A blocking send's shape: the waiter frees the event as soon as its wait returns, while the
// thread that set it may still be inside Set.
TEST(EventTest, WaiterMayFreeTheEventAsSoonAsItsWaitReturns) {
  std::atomic<Event*> handed{nullptr};
  std::atomic<bool> finished{false};
  std::thread setter([&] {
    while (!finished) {
      if (Event* event = handed.exchange(nullptr)) {
        event->Set();
      } else {
        std::this_thread::yield();
      }
    }
  });
  for (int i = 0; i < 20000; ++i) {
    auto event = std::make_unique<Event>(false, false);
    handed = event.get();
    ASSERT_TRUE(event->Wait());
  }
  finished = true;
  setter.join();
}

}  // namespace
}  // namespace tarn
