/*
 * Predicts the frames of a transition so that a drawing path can be compared with them pixel by
 * pixel. The constructor turns a Case into a step count, a step time and the geometry of its type,
 * and the const queries afterwards only read that state. At a sleep the caller asks StepAtSleep
 * which step is on screen and passes it to ExpectFrame, which holds the window against Expected.
 * Where pixels change in one go, TurnStep decides; the fade, the soft wipes and the quadrant
 * slides compute a colour from the step instead.
 */
#pragma once

// What the test knows of a transition run, computed from the formulas alone: the steps, their
// times, and the picture after each step.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transition_test_kit.h"
#include "transitions/transition.h"

namespace tarn {

struct Case {
  int32_t type;
  int32_t wait_type;
  int32_t mode;
  int32_t duration;
  TransitionRect rect;  // right 0: the whole window
  int32_t width = 80;
  int32_t height = 40;
  uint32_t seed = 1;  // of the tile order
};

// The dissolve's step of each pixel of a 4 x 4 cell, [x][y].
constexpr int32_t kDitherStep[4][4] = {
    {0, 12, 2, 15}, {8, 4, 9, 6}, {3, 14, 1, 13}, {10, 7, 11, 5}};

inline int64_t PositiveMod(int64_t a, int64_t m) {
  return ((a % m) + m) % m;
}

// What the test knows of one run, computed from the formulas alone.
class Oracle {
 public:
  Oracle(const Case& c, int32_t width, int32_t height) : c_(c), width_(width), height_(height) {
    r_ = c.rect.right == 0 ? TransitionRect{0, 0, width, height} : c.rect;
    // Lower quality shortens the run before anything else is derived from it: a duration of 50
    // becomes 12 at mode 0 and 25 at mode 1.
    d_ = uint32_t(c.duration);
    if (c.mode == 0) d_ = std::max(1u, d_ / 4);
    if (c.mode == 1) d_ = std::max(1u, d_ / 2);
    step_time_ = d_;
    const bool rows = c.type == 5 || c.type == 6 || c.type == 9 || c.type == 10 || c.type >= 13;
    lo_ = rows ? r_.top : r_.left;
    hi_ = rows ? r_.bottom : r_.right;
    extent_ = rows ? height : width;
    span_ = hi_ - lo_;
    // With per-step timing at mode 2 the strips get as narrow as a step of at least 16 ms allows.
    // For d = 200 that is width 1 and 25 ms; for d = 50 widths 1 and 2 would give 6 and 12 ms, so
    // it is 4 with 25 ms. Below 32 the width stays 8.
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
    // The count covers the largest TurnStep: 80 pixels take 351 / 16 = 21 steps, and the last
    // pixel to turn, at offset 65, does so at step 20.
    if (c.type == 11 || c.type == 13) steps_ = (span_ + 256 + 15) / 16;
    if (c.type == 12 || c.type == 14) steps_ = (span_ + 255) / 16 + 1;
    if (c.type >= 15 && c.type <= 18) SoftWipeSetUp();
    if (c.type == 19 || c.type == 20) TilesSetUp();
    if (c.type == 21 || c.type == 22) QuadrantSetUp();
    if (c.type >= 23 && c.type <= 28) StripsSetUp();
    if (c.type == 2) {
      // Level form at full quality for d = 100: 32 levels of 25 ms; at quarter quality (25):
      // 2 levels of 100 ms. The timed form: 256 levels.
      if (c.wait_type == 0) {
        // These pairs are constants, not derived from d_, so a type 2 case with wait_type 0 has to
        // use a duration of 100.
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
      case 12:
      case 14:
        return 16 * k * d / (span_ + 255);
      case 15:
      case 16:
      case 17:
      case 18:
        return k * s_ * d / travel_;
      default:
        return k * d / steps_;
    }
  }

  // The step drawn last when the transition sleeps at `elapsed` (the n-th sleep).
  int32_t StepAtSleep(int n, int64_t elapsed) const {
    // With per-step timing each step sleeps once, so sleep n, counted from 0, follows step n.
    // Otherwise the steps already due have been passed: type 1 with d = 1000 shows step 1 at
    // elapsed 0, since Due(0) is 0 and Due(1) is 62.
    if (!TotalTime()) return n;
    for (int32_t k = 0; k < steps_; ++k) {
      if (Due(k) > elapsed) return k;
    }
    return steps_;
  }

  // The step at which a pixel turns new (INT_MAX: never).
  int64_t TurnStep(int32_t x, int32_t y) const {
    if (c_.type == 19 || c_.type == 20) return TileTurnStep(x, y);
    if (c_.type >= 23 && c_.type <= 26) return SplitTurnStep(x, y);
    const bool rows = lo_ == r_.top && hi_ == r_.bottom && extent_ == height_ &&
                      (c_.type == 5 || c_.type == 6 || c_.type == 9 || c_.type == 10 ||
                       c_.type == 13 || c_.type == 14 || c_.type == 28);
    const int32_t along = rows ? y : x;
    const int32_t across = rows ? x : y;
    const int32_t across_lo = rows ? r_.left : r_.top;
    const int32_t across_hi = rows ? r_.right : r_.bottom;
    if (across < across_lo || across >= across_hi) return INT_MAX;
    const bool in_r = along >= lo_ && along < hi_;
    switch (c_.type) {
      case 1: {
        if (x < r_.left || x >= r_.right) return INT_MAX;
        return kDitherStep[(x - r_.left) % 4][(y - r_.top) % 4];
      }
      case 3:
      case 5: {
        // The last strip may reach past R, up to the window's edge.
        if (along < lo_ || along >= lo_ + steps_ * w_) return INT_MAX;
        return (along - lo_) / w_;
      }
      case 4:
      case 6: {
        // The strips may start before lo_: counted back from 70, nine strips of 8 reach -2, so
        // pixels left of the rectangle turn too.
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
        // m + j is a multiple of 16, so the division below is exact. Offsets 0, 1, 2 and 16 turn
        // at steps 0, 16, 15 and 1: the multiples of 16 run ahead and the gaps fill backwards.
        const int64_t j = PositiveMod(-m, 16);
        return (m + 17 * j) / 16;
      }
      case 27:
      case 28: {
        // Strips open from the centre; the outermost may pass R, up to the window's edge.
        const int64_t c = lo_ + span_ / 2;
        const int64_t j = along < c ? (c - 1 - along) / w_ : (along - c) / w_;
        return j < steps_ ? j : INT_MAX;
      }
    }
    return INT_MAX;
  }

  // Chooses the pixels per step, s_, together with the step time, so that the speed stays about
  // the same. At mode 0, d_ = 12 doubles twice to 32 pixels per 48 ms; at mode 2, 90 gives 2
  // pixels per 22 ms and 10 gives 16 per 20 ms. Total-time timing keeps 8.
  void SoftWipeSetUp() {
    const bool per_step = c_.wait_type < 2;
    s_ = 8;
    if (per_step && c_.mode == 0) {
      for (int i = 0; i < 4 && step_time_ < 32; ++i) {
        s_ *= 2;
        step_time_ *= 2;
      }
    }
    if (per_step && c_.mode == 2) {
      if (d_ > 128) {
        s_ = 1, step_time_ = d_ / 8;
      } else if (d_ > 64) {
        s_ = 2, step_time_ = d_ / 4;
      } else if (d_ > 32) {
        s_ = 4, step_time_ = d_ / 2;
      } else if (d_ < 16) {
        s_ = 16, step_time_ = 2 * d_;
      }
    }
    const bool from_left = c_.type == 15 || c_.type == 17;
    travel_ = r_.right - r_.left + r_.bottom + (from_left ? 255 : 256);
    // From the left: p = left - 255 + k s while p < right + bottom; from the right: p = right -
    // k s while p >= left - bottom - 256.
    steps_ = from_left ? (travel_ + s_ - 1) / s_ : travel_ / s_ + 1;
  }

  // lag holds each row back by its distance from the leading edge, which slants the front: the top
  // row leads for 15 and 16, the bottom row for 17 and 18. For type 15 with s_ = 8 the top left
  // pixel has g = 255 at step 0 and is still old, then g = 247 and weight 8 at step 1.
  uint32_t SoftWipeExpected(int32_t k, int32_t x, int32_t y) const {
    const uint32_t old = OldPixel(x, y), fresh = NewPixel(x, y);
    if (x < r_.left || x >= r_.right || y < r_.top || y >= r_.bottom) return old;
    const bool from_left = c_.type == 15 || c_.type == 17;
    const int64_t lag = (c_.type == 15 || c_.type == 16) ? y - r_.top : r_.bottom - 1 - y;
    if (from_left) {
      const int64_t b = int64_t(r_.left) - 255 + int64_t(k) * s_ - s_ - lag;
      const int64_t g = x - (b + s_);
      return g < 0 ? fresh : (g < 255 ? Blend(old, fresh, 255 - g) : old);
    }
    const int64_t b = int64_t(r_.right) - int64_t(k) * s_ + lag;
    const int64_t g = x - b;
    return g < 0 ? old : (g < 255 ? Blend(old, fresh, 1 + g) : fresh);
  }

  void TilesSetUp() {
    tile_ = c_.type == 19 ? 64 : 32;
    columns_ = (r_.right - r_.left + tile_ - 1) / tile_;
    const int32_t rows = (r_.bottom - r_.top + tile_ - 1) / tile_;
    steps_ = columns_ * rows;
    // The C runtime's generator, as the engine seeds and draws it.
    uint32_t state = c_.seed;
    auto next = [&] {
      state = state * 214013u + 2531011u;
      return int32_t((state >> 16) & 0x7FFF);
    };
    order_.resize(size_t(steps_));
    for (int32_t i = 0; i < steps_; ++i) order_[size_t(i)] = i;
    // Each position swaps with one draw over the whole list, not over the remainder; changing
    // either gives another order. With seed 7 and 6 tiles the first draw is 61, so the first swap
    // is of positions 0 and 1.
    for (int32_t i = 0; i < steps_; ++i)
      std::swap(order_[size_t(i)], order_[size_t(next() % steps_)]);
  }

  // A tile's position in order_ is its step. Pixels left of or above the rectangle are rejected
  // before the division, which would round small negatives to tile 0. Edge tiles turn at full
  // size, past the rectangle, and column has its own check because a larger one would pass for a
  // tile of the next row.
  int64_t TileTurnStep(int32_t x, int32_t y) const {
    if (x < r_.left || y < r_.top) return INT_MAX;
    const int32_t column = (x - r_.left) / tile_, row = (y - r_.top) / tile_;
    const int32_t tile = row * columns_ + column;
    if (column >= columns_ || tile >= steps_) return INT_MAX;
    return std::find(order_.begin(), order_.end(), tile) - order_.begin();
  }

  // Per-step sizes start at 32; the longer side's is doubled until both need similar step counts,
  // then sizes and time halve together down to the mode's limit. For 160 x 100, d = 100 and mode
  // 2, sx_ becomes 64, and three halvings give 8 by 4 pixels every 12 ms and max(50 / 4, 80 / 8) =
  // 12 steps.
  void QuadrantSetUp() {
    hw_ = (r_.right - r_.left) / 2;
    hh_ = (r_.bottom - r_.top) / 2;
    if (c_.wait_type >= 2) {
      sx_ = int32_t(hw_ * 10 / (int64_t(d_) + 1) + 1);
      sy_ = int32_t(hh_ * 10 / (int64_t(d_) + 1) + 1);
    } else {
      sx_ = sy_ = 32;
      const int32_t bx = hw_ / 32, by = hh_ / 32;
      if (bx > by && by != 0) {
        while ((hw_ * 100 / sx_) / by >= 175) sx_ *= 2;
      } else if (bx <= by && bx != 0) {
        while ((hh_ * 100 / sy_) / bx >= 175) sy_ *= 2;
      }
      const uint32_t limit = c_.mode == 0 ? 66 : (c_.mode == 1 ? 33 : 16);
      while (step_time_ > limit && sx_ >= 2 && sy_ >= 2) {
        sx_ /= 2, sy_ /= 2, step_time_ /= 2;
      }
    }
    steps_ = std::max(hh_ / sy_, hw_ / sx_);
  }

  // At step k the old quadrant has moved by k * s while (k + 1) * s lines are new, so step 0
  // already shows a new band beside an unmoved picture. An odd last column or row belongs to no
  // quadrant and stays old.
  uint32_t QuadrantExpected(int32_t k, int32_t x, int32_t y) const {
    const int32_t cx = r_.left + hw_, cy = r_.top + hh_;
    if (x < r_.left || x >= cx + hw_ || y < r_.top || y >= cy + hh_) return OldPixel(x, y);
    const int quadrant = (x >= cx ? 1 : 0) + (y >= cy ? 2 : 0);
    // 'u'p, 'r'ight, 'l'eft, 'd'own for top-left, top-right, bottom-left, bottom-right.
    const char move = (c_.type == 21 ? "urld" : "ludr")[quadrant];
    const int32_t ql = x >= cx ? cx : r_.left, qr = ql + hw_;
    const int32_t qt = y >= cy ? cy : r_.top, qb = qt + hh_;
    const int32_t s = move == 'u' || move == 'd' ? sy_ : sx_, o = k * s;
    switch (move) {
      case 'u':
        return y >= qb - o - s ? NewPixel(x, y) : OldPixel(x, y + o);
      case 'd':
        return y < qt + o + s ? NewPixel(x, y) : OldPixel(x, y - o);
      case 'l':
        return x >= qr - o - s ? NewPixel(x, y) : OldPixel(x + o, y);
      default:
        return x < ql + o + s ? NewPixel(x, y) : OldPixel(x - o, y);
    }
  }

  // Width and time halve together: d = 100 at mode 2 goes from 64 pixels per 100 ms to 8 per 12
  // ms.
  void StripsSetUp() {
    if (c_.wait_type >= 2) {
      w_ = int32_t(int64_t(r_.right - r_.left) * 10 / (int64_t(d_) + 1) + 1);
    } else {
      w_ = 64;
      const uint32_t limit = c_.mode == 0 ? 66 : (c_.mode == 1 ? 33 : 16);
      while (step_time_ > limit && w_ >= 2) w_ /= 2, step_time_ /= 2;
    }
    if (c_.type == 27 || c_.type == 28) {
      const bool rows = c_.type == 28;
      lo_ = rows ? r_.top : r_.left;
      hi_ = rows ? r_.bottom : r_.right;
      extent_ = rows ? height_ : width_;
      span_ = hi_ - lo_;
      steps_ = ((span_ + 1) / 2 + w_ - 1) / w_;
    } else {
      const bool rows = c_.type >= 25;
      span_ = rows ? r_.bottom - r_.top : r_.right - r_.left;
      // Rounded down, so a remainder narrower than a strip stays old through the last step, and 34
      // lines with strips of 64 have no step at all.
      steps_ = span_ / w_;
    }
  }

  // The two halves run in opposite directions: for 23 the top half turns from left to right and
  // the bottom half from right to left, and 24 reverses both. 25 and 26 do the same along y with
  // the left and right halves.
  int64_t SplitTurnStep(int32_t x, int32_t y) const {
    if (x < r_.left || x >= r_.right || y < r_.top || y >= r_.bottom) return INT_MAX;
    const bool rows = c_.type >= 25;
    const int32_t along = rows ? y : x;
    const int32_t lo = rows ? r_.top : r_.left, hi = rows ? r_.bottom : r_.right;
    const bool first =
        rows ? x < r_.left + (r_.right - r_.left) / 2 : y < r_.top + (r_.bottom - r_.top) / 2;
    const bool forward = (c_.type == 23 || c_.type == 25) == first;
    const int64_t j = forward ? (along - lo) / w_ : (hi - 1 - along) / w_;
    return j < steps_ ? j : INT_MAX;
  }

  uint32_t Expected(int32_t step, int32_t x, int32_t y) const {
    if (c_.type >= 15 && c_.type <= 18) return SoftWipeExpected(step, x, y);
    if (c_.type == 21 || c_.type == 22) return QuadrantExpected(step, x, y);
    const uint32_t old = OldPixel(x, y), fresh = NewPixel(x, y);
    if (c_.type == 2) {
      const bool in = x >= r_.left && x < r_.right && y >= r_.top && y < r_.bottom;
      // step + 1 lets the last level reach 256, the new picture exactly: two levels have the
      // weights 128 and 256.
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
  int32_t s_ = 8;
  int64_t travel_ = 1;
  int32_t tile_ = 64, columns_ = 1;
  std::vector<int32_t> order_;
  int32_t hw_ = 0, hh_ = 0, sx_ = 32, sy_ = 32;
};

// Fails (at most three times) for each pixel of the frame that is not the oracle's.
inline void ExpectFrame(const Oracle& oracle, int32_t step, int32_t width, int32_t height,
                        const std::function<uint32_t(int32_t, int32_t)>& shown,
                        const std::string& what) {
  int wrong = 0;
  for (int32_t y = 0; y < height && wrong < 3; ++y) {
    for (int32_t x = 0; x < width && wrong < 3; ++x) {
      const uint32_t want = oracle.Expected(step, x, y) & 0xFFFFFF;
      const uint32_t got = shown(x, y) & 0xFFFFFF;
      if (got != want) {
        ++wrong;
        ADD_FAILURE() << what << " step " << step << " at " << x << ", " << y << ": " << std::hex
                      << got << " not " << want;
      }
    }
  }
}

}  // namespace tarn
