/*
 * Slides the old picture out of the four quarters of the rectangle, each quarter a different way,
 * while the new picture fills the strip left behind. The step widths and the step time are settled
 * first, from the quarter's size, the duration and the transition mode. The shared software step
 * loop then calls back once per step, and each call redraws all four quarters from a snapshot of
 * the old picture.
 */
#include <algorithm>

#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kBlock = 32;
// The direction with more steps takes at most 1.75 times the steps of the other.
constexpr int64_t kBalance = 175;

enum class Move { Up, Right, Left, Down };

// Pixels per step: sx for the quarters moving left or right, sy for those moving up or down.
struct QuadrantSteps {
  int32_t sx = kBlock;
  int32_t sy = kBlock;
  uint32_t step_time = 0;
};

uint32_t StepLimit(int32_t mode) {
  if (mode == 0) return 66;
  if (mode == 1) return 33;
  return 16;
}

QuadrantSteps QuadrantStepsOf(bool total_time, int32_t mode, uint32_t d, int32_t hw, int32_t hh) {
  QuadrantSteps steps{kBlock, kBlock, d};
  if (total_time) {
    // About one step per 10 ms.
    steps.sx = int32_t(std::max<int64_t>(hw, 0) * 10 / (int64_t(d) + 1) + 1);
    steps.sy = int32_t(std::max<int64_t>(hh, 0) * 10 / (int64_t(d) + 1) + 1);
    return steps;
  }
  const int32_t bx = hw / kBlock, by = hh / kBlock;
  if (bx > by) {
    // Doubles the wider direction's step until the step counts are close. For 640 x 180, by is 5
    // and sx goes 32, 64, 128, which leaves 5 steps each way. A zero by would divide by zero.
    while (by != 0 && steps.sx <= hw && (int64_t(hw) * 100 / steps.sx) / by >= kBalance) {
      steps.sx *= 2;
    }
  } else {
    while (bx != 0 && steps.sy <= hh && (int64_t(hh) * 100 / steps.sy) / bx >= kBalance) {
      steps.sy *= 2;
    }
  }
  const uint32_t limit = StepLimit(mode);
  // Halving width and time together keeps the total about the same: 100 ms at limit 16 becomes 12
  // ms with 32-pixel steps cut to 4.
  while (steps.step_time > limit && steps.sx >= 2 && steps.sy >= 2) {
    steps.sx /= 2;
    steps.sy /= 2;
    steps.step_time /= 2;
  }
  return steps;
}

// One quadrant of the old picture moved by o, then the band it uncovered (one step wider than
// the offset) from the new picture; everything stays inside the quadrant.
void QuadrantDraw(GameWindow& window, const Surface& old, const TransitionRect& q, Move move,
                  int32_t o, int32_t s) {
  int32_t dx = 0, dy = 0;
  TransitionRect band = q;
  switch (move) {
    case Move::Up:
      dy = -o;
      band.top = q.bottom - o - s;
      break;
    case Move::Down:
      dy = o;
      band.bottom = q.top + o + s;
      break;
    case Move::Left:
      dx = -o;
      band.left = q.right - o - s;
      break;
    case Move::Right:
      dx = o;
      band.right = q.left + o + s;
      break;
  }
  // The old picture goes first, since the band overlaps its trailing edge by one step.
  FrameBlit(window.shown_image, old, q, q.left + dx, q.top + dy, q);
  // n follows the direction with more steps, so the other one can run past its quarter and has to
  // be cut.
  band = {std::max(band.left, q.left), std::max(band.top, q.top), std::min(band.right, q.right),
          std::min(band.bottom, q.bottom)};
  FrameRectCopy(window.shown_image, window.composed_frame, band);
}

}  // namespace

bool TransitionQuadrantSplit(GameWindow& window, int32_t type, uint32_t d,
                             const TransitionRect& r) {
  TransitionCpuFrames frames(window);
  if (!frames.Ready()) return true;
  const int32_t hw = (r.right - r.left) / 2, hh = (r.bottom - r.top) / 2;
  TransitionStepTimer timer(d);
  const QuadrantSteps steps =
      QuadrantStepsOf(timer.TotalTime(), SystemEnvironmentGet().transition_mode, d, hw, hh);
  timer.step_time = steps.step_time;
  TransitionSnapshot old(window);
  // A rectangle too small for a step presents at once.
  const int32_t n = TransitionRectEmpty(r) ? 0 : std::max(hh / steps.sy, hw / steps.sx);
  if (!old.Ready() || n <= 0) {
    WindowPresent(window, nullptr);
    return true;
  }
  const int32_t cx = r.left + hw, cy = r.top + hh;
  const TransitionRect quadrants[4] = {{r.left, r.top, cx, cy},
                                       {cx, r.top, cx + hw, cy},
                                       {r.left, cy, cx, cy + hh},
                                       {cx, cy, cx + hw, cy + hh}};
  // Top-left, top-right, bottom-left, bottom-right.
  static constexpr Move kMoves21[4] = {Move::Up, Move::Right, Move::Left, Move::Down};
  // Both tables send every quarter outwards: type 21 turns clockwise around the centre, type 22
  // the other way.
  static constexpr Move kMoves22[4] = {Move::Left, Move::Up, Move::Down, Move::Right};
  const Move* moves = type == 21 ? kMoves21 : kMoves22;
  return TransitionSoftwareSteps(window, timer, r, n, [&](int32_t k) {
    for (int i = 0; i < 4; ++i) {
      const bool vertical = moves[i] == Move::Up || moves[i] == Move::Down;
      const int32_t s = vertical ? steps.sy : steps.sx;
      QuadrantDraw(window, old.image, quadrants[i], moves[i], k * s, s);
    }
    return TransitionStep{TransitionWindowRect(r), k, n};
  });
}

}  // namespace tarn
