// Frame oracle of the step transitions in software drawing: at every sleep the shown image must
// be the picture that the formulas give for that moment.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "shell/random_range.h"
#include "transition_oracle.h"
#include "transition_test_kit.h"
#include "transitions/transition.h"

namespace tarn {
namespace {

class SoftwareTransitionTest : public TransitionWindowTest {};

TEST_F(SoftwareTransitionTest, EveryFrameIsTheFormulasFrame) {
  const TransitionRect odd{5, 3, 70, 37};  // left not a multiple of 4
  const Case cases[] = {
      {1, 0, 2, 50, {}},
      {1, 2, 2, 1000, odd},
      {2, 0, 2, 100, {}},
      {2, 0, 0, 100, odd},
      {2, 2, 2, 1000, odd},
      {2, 1, 2, 700, {}},
      {3, 0, 2, 200, {}},
      {3, 2, 2, 400, odd},
      {4, 2, 2, 500, odd},
      {4, 0, 2, 50, {}},
      {5, 0, 1, 50, {}},
      {6, 2, 2, 300, odd},
      {7, 0, 2, 100, odd},
      {8, 2, 2, 500, {}},
      {9, 0, 0, 100, {}},
      {10, 2, 2, 400, odd},
      {11, 0, 2, 50, {}},
      {12, 2, 2, 900, odd},
      {13, 0, 2, 50, odd},
      {14, 2, 2, 600, {}},
      {8, 0, 2, 100, odd},
      {12, 0, 2, 60, {}},
      {6, 0, 2, 300, {}},
      {11, 2, 2, 700, odd},
      // Soft wipes: each corner, both timings, the three qualities.
      {15, 0, 2, 50, {}},
      {16, 2, 2, 900, odd},
      {17, 0, 0, 50, odd},
      {18, 0, 1, 50, {}},
      {15, 2, 2, 600, odd},
      {16, 0, 2, 200, {}},
      {18, 0, 2, 10, odd},
      {17, 0, 2, 90, {}},
      // Tile dissolves on a rectangle, two seeds; a window wider than the last tile column.
      {19, 0, 2, 50, {10, 5, 140, 90}, 150, 100, 7},
      {20, 2, 2, 800, {10, 5, 140, 90}, 150, 100, 8},
      {20, 0, 2, 10, {}, 150, 100, 99},
      // Quadrant splits: both timings and the three qualities.
      {21, 0, 2, 100, {}, 160, 100},
      {22, 2, 2, 1000, odd, 160, 100},
      {21, 0, 0, 100, odd, 160, 100},
      {22, 0, 1, 100, {}, 160, 100},
      // Split wipes and barn doors.
      {23, 0, 2, 100, {}, 160, 100},
      {24, 2, 2, 500, odd, 160, 100},
      {25, 0, 0, 100, odd, 160, 100},
      {26, 0, 1, 80, {}, 160, 100},
      {27, 0, 2, 100, odd, 160, 100},
      {28, 2, 2, 400, {}, 160, 100},
      {27, 2, 2, 300, {}, 161, 100},
  };
  for (const Case& c : cases) {
    const std::string name = "type " + std::to_string(c.type) + " wait " +
                             std::to_string(c.wait_type) + " mode " + std::to_string(c.mode);
    TearDown();
    clock = SteppedClock();
    WindowOpen(c.width, c.height);
    RandomSeedSet(c.seed);
    SystemEnvironment& e = SystemEnvironmentGet();
    e.transition_wait_type = c.wait_type;
    e.transition_mode = c.mode;
    const Oracle oracle(c, c.width, c.height);
    // Late steps in total-time timing are drawn but not presented.
    if (oracle.TotalTime()) clock.late_by = 3;
    int n = 0;
    clock.on_sleep = [&](uint32_t) {
      const int32_t step = oracle.StepAtSleep(n, clock.Elapsed());
      ExpectFrame(oracle, step, c.width, c.height, Shown, name + " sleep " + std::to_string(n));
      ++n;
    };
    const TransitionRect* rect = c.rect.right == 0 ? nullptr : &c.rect;
    EXPECT_TRUE(TransitionRun(window(), c.type, c.duration, rect)) << name;
    if (!oracle.TotalTime()) {
      EXPECT_EQ(int(clock.sleeps.size()), oracle.Steps()) << name;
      for (uint32_t ms : clock.sleeps) ASSERT_EQ(ms, oracle.StepTime()) << name;
    } else {
      EXPECT_GT(clock.sleeps.size(), 0u) << name;
    }
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t x = 0; x < c.width; ++x) ASSERT_EQ(Shown(x, y), NewPixel(x, y)) << name;
    }
    EXPECT_EQ(window().drawing_held, 0) << name;
  }
}

}  // namespace
}  // namespace tarn
