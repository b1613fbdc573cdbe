#include "platform/sync.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tarn
