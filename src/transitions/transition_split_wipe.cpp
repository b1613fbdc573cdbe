#include <algorithm>

#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_lines.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kStripWidth = 64;

uint32_t StepLimit(int32_t mode) {
  if (mode == 0) return 66;
  if (mode == 1) return 33;
  return 16;
}

// The strip width of the split wipes and barn doors, and the step time with it.
int32_t StripWidthOf(TransitionStepTimer& timer, const TransitionRect& r) {
  if (timer.TotalTime()) {
    return int32_t(std::max<int64_t>(r.right - r.left, 0) * 10 / (int64_t(timer.d) + 1) + 1);
  }
  int32_t w = kStripWidth;
  const uint32_t limit = StepLimit(SystemEnvironmentGet().transition_mode);
  while (timer.step_time > limit && w >= 2) {
    w /= 2;
    timer.step_time /= 2;
  }
  return w;
}

// Two strips a step; with per-step timing only they are presented.
bool StripSteps(GameWindow& window, TransitionStepTimer& timer, const TransitionRect& r, int32_t n,
                const std::function<void(int32_t, WindowRect*, WindowRect*)>& draw) {
  const bool per_step = !timer.TotalTime();
  return TransitionSoftwareSteps(window, timer, r, n, [&](int32_t k) {
    WindowRect first, second;
    draw(k, &first, &second);
    if (per_step) {
      WindowPresent(window, &first);
      WindowPresent(window, &second);
    }
    return TransitionStep{{}, k, n};
  });
}

}  // namespace

bool TransitionSplitWipe(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  TransitionCpuFrames frames(window);
  if (!frames.Ready()) return true;
  TransitionStepTimer timer(d);
  const int32_t w = StripWidthOf(timer, r);
  // 23, 24 wipe the top and bottom halves along the columns; 25, 26 the left and right halves
  // along the rows.
  const bool rows = type >= 25;
  const TransitionAxis axis = TransitionAxisOf(window, r, rows);
  const int32_t n = axis.span() / w;
  if (n < 1) {
    WindowPresent(window, nullptr);
    return true;
  }
  const int32_t half = rows ? r.left + (r.right - r.left) / 2 : r.top + (r.bottom - r.top) / 2;
  TransitionRect first_half = r, second_half = r;
  (rows ? first_half.right : first_half.bottom) = half;
  (rows ? second_half.left : second_half.top) = half;
  // Which half runs from the start of the axis: the first for 23 and 25.
  const bool first_forward = type == 23 || type == 25;
  return StripSteps(window, timer, r, n, [&](int32_t k, WindowRect* a, WindowRect* b) {
    const int32_t o = k * w;
    const int32_t forward = axis.lo + o, backward = axis.hi - o - w;
    *a = TransitionLinesCopy(window, axis, first_half, first_forward ? forward : backward,
                             (first_forward ? forward : backward) + w);
    *b = TransitionLinesCopy(window, axis, second_half, first_forward ? backward : forward,
                             (first_forward ? backward : forward) + w);
  });
}

bool TransitionBarnDoor(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  TransitionCpuFrames frames(window);
  if (!frames.Ready()) return true;
  TransitionStepTimer timer(d);
  const int32_t w = StripWidthOf(timer, r);
  const TransitionAxis axis = TransitionAxisOf(window, r, type == 28);
  // The steps the strips need to reach both edges.
  const int32_t half = (axis.span() + 1) / 2;
  const int32_t n = axis.span() <= 0 ? 0 : (half + w - 1) / w;
  if (n < 1) {
    WindowPresent(window, nullptr);
    return true;
  }
  const int32_t c = axis.lo + axis.span() / 2;
  return StripSteps(window, timer, r, n, [&](int32_t k, WindowRect* a, WindowRect* b) {
    const int32_t o = k * w;
    *a = TransitionLinesCopy(window, axis, r, c - o - w, c - o);
    *b = TransitionLinesCopy(window, axis, r, c + o, c + o + w);
  });
}

}  // namespace tarn
