// Frame oracle of the step transitions in software drawing: at every sleep the shown image must
// be the picture that the formulas give for that moment.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>

#include "transition_test_kit.h"
#include "transitions/transition.h"

namespace tarn {
namespace {

struct Case {
  int32_t type;
  int32_t wait_type;
  int32_t mode;
  int32_t duration;
  TransitionRect rect;  // right 0: the whole window
};

constexpr std::array<std::array<int32_t, 2>, 16> kDither = {{{0, 0},
                                                             {2, 2},
                                                             {0, 2},
                                                             {2, 0},
                                                             {1, 1},
                                                             {3, 3},
                                                             {1, 3},
                                                             {3, 1},
                                                             {1, 0},
                                                             {1, 2},
                                                             {3, 0},
                                                             {3, 2},
                                                             {0, 1},
                                                             {2, 3},
                                                             {2, 1},
                                                             {0, 3}}};

int64_t PositiveMod(int64_t a, int64_t m) {
  return ((a % m) + m) % m;
}

// What the test knows of one run, computed from the formulas alone.
class Oracle {
 public:
  Oracle(const Case& c, int32_t width, int32_t height) : c_(c), width_(width), height_(height) {
    r_ = c.rect.right == 0 ? TransitionRect{0, 0, width, height} : c.rect;
    d_ = uint32_t(c.duration);
    if (c.mode == 0) d_ = std::max(1u, d_ / 4);
    if (c.mode == 1) d_ = std::max(1u, d_ / 2);
    step_time_ = d_;
    const bool rows = c.type == 5 || c.type == 6 || c.type == 9 || c.type == 10 || c.type >= 13;
    lo_ = rows ? r_.top : r_.left;
    hi_ = rows ? r_.bottom : r_.right;
    extent_ = rows ? height : width;
    span_ = hi_ - lo_;
    if (c.type >= 3 && c.type <= 6 && c.wait_type < 2 && c.mode == 2) {
      for (int32_t narrow : {1, 2, 4}) {
        if (d_ / (8 / narrow) >= 16) {
          w_ = narrow;
          step_time_ = d_ / (8 / narrow);
          break;
        }
      }
    }
    if (c.type == 1 || (c.type >= 7 && c.type <= 10)) steps_ = 16;
    if (c.type >= 3 && c.type <= 6) steps_ = (span_ + w_ - 1) / w_;
    if (c.type == 11 || c.type == 13) steps_ = (span_ + 256 + 15) / 16;
    if (c.type == 12 || c.type == 14) steps_ = (span_ + 255) / 16 + 1;
    if (c.type == 2) {
      // Level form at full quality for d = 100: 32 levels of 25 ms; at quarter quality (25):
      // 2 levels of 100 ms. The timed form: 256 levels.
      if (c.wait_type == 0) {
        levels_ = c.mode == 2 ? 32 : 2;
        step_time_ = c.mode == 2 ? 25 : 100;
      } else {
        levels_ = 256;
      }
      steps_ = levels_;
    }
  }

  bool TotalTime() const { return c_.wait_type >= 2 || (c_.type == 2 && c_.wait_type != 0); }
  int32_t Steps() const { return steps_; }
  uint32_t StepTime() const { return step_time_; }

  // The due time of step k with total-time timing.
  int64_t Due(int64_t k) const {
    const int64_t d = d_;
    switch (c_.type) {
      case 1:
      case 7:
      case 8:
      case 9:
      case 10:
        return k * d / 16;
      case 2:
        return (k + 1) * d / 256;  // step k is level k + 1
      case 3:
      case 5:
        return k * w_ * d / span_;
      case 4:
      case 6:
        return (k + 1) * w_ * d / span_;
      case 11:
      case 13:
        return 16 * k * d / (span_ + 256);
      default:
        return 16 * k * d / (span_ + 255);
    }
  }

  // The step drawn last when the transition sleeps at `elapsed` (the n-th sleep).
  int32_t StepAtSleep(int n, int64_t elapsed) const {
    if (!TotalTime()) return n;
    for (int32_t k = 0; k < steps_; ++k) {
      if (Due(k) > elapsed) return k;
    }
    return steps_;
  }

  // The step at which a pixel turns new (INT_MAX: never).
  int64_t TurnStep(int32_t x, int32_t y) const {
    const bool rows =
        lo_ == r_.top && hi_ == r_.bottom && extent_ == height_ &&
        (c_.type == 5 || c_.type == 6 || c_.type == 9 || c_.type == 10 || c_.type >= 13);
    const int32_t along = rows ? y : x;
    const int32_t across = rows ? x : y;
    const int32_t across_lo = rows ? r_.left : r_.top;
    const int32_t across_hi = rows ? r_.right : r_.bottom;
    if (across < across_lo || across >= across_hi) return INT_MAX;
    const bool in_r = along >= lo_ && along < hi_;
    switch (c_.type) {
      case 1: {
        if (x < r_.left || x >= r_.right) return INT_MAX;
        for (int32_t k = 0; k < 16; ++k) {
          if (kDither[k][0] == (x - r_.left) % 4 && kDither[k][1] == (y - r_.top) % 4) return k;
        }
        return INT_MAX;
      }
      case 3:
      case 5: {
        // The last strip may reach past R, up to the window's edge.
        if (along < lo_ || along >= lo_ + steps_ * w_) return INT_MAX;
        return (along - lo_) / w_;
      }
      case 4:
      case 6: {
        if (along >= hi_ || along < hi_ - steps_ * w_) return INT_MAX;
        return (hi_ - 1 - along) / w_;
      }
      case 7:
      case 9:
        return in_r ? PositiveMod(along - lo_, 16) : INT_MAX;
      case 8:
      case 10:
        return in_r ? PositiveMod(lo_ - along, 16) : INT_MAX;
      case 11:
      case 13:
      case 12:
      case 14: {
        if (!in_r) return INT_MAX;
        const int64_t m = (c_.type == 11 || c_.type == 13) ? along - lo_ : hi_ - 1 - along;
        const int64_t j = PositiveMod(-m, 16);
        return (m + 17 * j) / 16;
      }
    }
    return INT_MAX;
  }

  uint32_t Expected(int32_t step, int32_t x, int32_t y) const {
    const uint32_t old = OldPixel(x, y), fresh = NewPixel(x, y);
    if (c_.type == 2) {
      const bool in = x >= r_.left && x < r_.right && y >= r_.top && y < r_.bottom;
      return in ? Blend(old, fresh, int64_t(step + 1) * 256 / levels_) : old;
    }
    return TurnStep(x, y) <= step ? fresh : old;
  }

 private:
  Case c_;
  int32_t width_, height_;
  TransitionRect r_;
  uint32_t d_ = 0;
  uint32_t step_time_ = 0;
  int32_t lo_ = 0, hi_ = 0, extent_ = 0, span_ = 0;
  int32_t w_ = 8;
  int32_t steps_ = 0;
  int32_t levels_ = 0;
};

class SoftwareTransitionTest : public TransitionWindowTest {};

TEST_F(SoftwareTransitionTest, EveryFrameIsTheFormulasFrame) {
  const TransitionRect odd{5, 3, 70, 37};  // left not a multiple of 4
  const Case cases[] = {
      {1, 0, 2, 50, {}},    {1, 2, 2, 1000, odd}, {2, 0, 2, 100, {}},  {2, 0, 0, 100, odd},
      {2, 2, 2, 1000, odd}, {2, 1, 2, 700, {}},   {3, 0, 2, 200, {}},  {3, 2, 2, 400, odd},
      {4, 2, 2, 500, odd},  {4, 0, 2, 50, {}},    {5, 0, 1, 50, {}},   {6, 2, 2, 300, odd},
      {7, 0, 2, 100, odd},  {8, 2, 2, 500, {}},   {9, 0, 0, 100, {}},  {10, 2, 2, 400, odd},
      {11, 0, 2, 50, {}},   {12, 2, 2, 900, odd}, {13, 0, 2, 50, odd}, {14, 2, 2, 600, {}},
      {8, 0, 2, 100, odd},  {12, 0, 2, 60, {}},   {6, 0, 2, 300, {}},  {11, 2, 2, 700, odd},
  };
  for (const Case& c : cases) {
    const std::string name = "type " + std::to_string(c.type) + " wait " +
                             std::to_string(c.wait_type) + " mode " + std::to_string(c.mode);
    TearDown();
    clock = SteppedClock();
    WindowOpen(80, 40);
    SystemEnvironment& e = SystemEnvironmentGet();
    e.transition_wait_type = c.wait_type;
    e.transition_mode = c.mode;
    const Oracle oracle(c, 80, 40);
    // Late steps in total-time timing are drawn but not presented.
    if (oracle.TotalTime()) clock.late_by = 3;
    int n = 0;
    int wrong = 0;
    clock.on_sleep = [&](uint32_t) {
      const int32_t step = oracle.StepAtSleep(n++, clock.Elapsed());
      for (int32_t y = 0; y < 40 && wrong < 3; ++y) {
        for (int32_t x = 0; x < 80 && wrong < 3; ++x) {
          const uint32_t want = oracle.Expected(step, x, y) & 0xFFFFFF;
          if (Shown(x, y) != want) {
            ++wrong;
            ADD_FAILURE() << name << " sleep " << n - 1 << " step " << step << " at " << x << ", "
                          << y << ": " << std::hex << Shown(x, y) << " not " << want;
          }
        }
      }
    };
    const TransitionRect* rect = c.rect.right == 0 ? nullptr : &c.rect;
    EXPECT_TRUE(TransitionRun(window(), c.type, c.duration, rect)) << name;
    if (!oracle.TotalTime()) {
      EXPECT_EQ(int(clock.sleeps.size()), oracle.Steps()) << name;
      for (uint32_t ms : clock.sleeps) ASSERT_EQ(ms, oracle.StepTime()) << name;
    } else {
      EXPECT_GT(clock.sleeps.size(), 0u) << name;
    }
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(Shown(x, y), NewPixel(x, y)) << name;
    }
    EXPECT_EQ(window().drawing_held, 0) << name;
  }
}

}  // namespace
}  // namespace tarn
