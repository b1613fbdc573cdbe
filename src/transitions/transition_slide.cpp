#include <algorithm>

#include "graphics/display_device.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_clock.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_step_timer.h"

namespace tarn {

namespace {

constexpr int32_t kModeQuarter = 0;
constexpr int32_t kModeHalf = 1;
// At most 33 ms worth of travel per frame once 16 ms worth behind.
constexpr int64_t kCatchUpMs = 33;
constexpr int64_t kBehindMs = 16;

struct SlideDirection {
  int32_t x = 0;
  int32_t y = 0;
};

SlideDirection DirectionOf(int32_t type) {
  switch (type) {
    case 29:
      return {-1, 0};
    case 30:
      return {1, 0};
    case 31:
      return {0, -1};
    default:
      return {0, 1};
  }
}

// The next position: quality 0 jumps to the due one; 1 and 2 advance by at most 33 ms worth
// when 16 ms worth behind. Always at least one pixel on, so that a long slide cannot stand
// still.
int64_t NextPosition(int32_t mode, int64_t k, int64_t t, int64_t travel, int64_t d) {
  const int64_t catch_up = std::max<int64_t>(1, travel * kCatchUpMs / d);
  const int64_t behind = travel * kBehindMs / d;
  int64_t next = t;
  if (mode != kModeQuarter) {
    const int64_t from = mode == kModeHalf ? std::min(k + catch_up, t) : k;
    next = t >= from + behind ? from + catch_up : t;
  }
  return std::max(next, k + 1);
}

bool SlideDirect3D(GameWindow& window, SlideDirection direction, uint32_t d, int32_t travel) {
  TransitionLayer layer(window, nullptr, kShaderModeNone);
  if (!layer.Ready()) return true;
  TransitionStepTimer timer(d, true);
  for (int32_t k = 0; k < travel; ++k) {
    layer.PositionSet(double(direction.x) * k, double(direction.y) * k);
    timer.StepWait(k, travel);
    if (TransitionStepEnds(window, false)) break;
  }
  return true;
}

}  // namespace

bool TransitionSlide(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  const SlideDirection direction = DirectionOf(type);
  const int32_t travel = std::max(0, direction.x != 0 ? r.right - r.left : r.bottom - r.top);
  if (d == 0 || travel == 0) return true;
  if (Direct3DRendering()) return SlideDirect3D(window, direction, d, travel);
  if (!TransitionFramesReady(window)) return true;
  TransitionSnapshot old(window);
  if (!old.Ready()) return true;
  TransitionClock& clock = TransitionClockGet();
  const int32_t mode = SystemEnvironmentGet().transition_mode;
  const uint32_t start = clock.Now();
  const WindowRect changed = TransitionWindowRect(r);
  const TransitionRect whole{0, 0, window.width, window.height};
  auto due = [&] { return int64_t(clock.Now() - start) * travel / int64_t(d); };
  for (int64_t k = 1; k <= travel;) {
    TransitionWeatherRecompose(window);
    FrameRectCopy(window.shown_image, window.composed_frame, r);
    // The old picture moved by k is cut by the window, not by R.
    FrameBlit(window.shown_image, old.image, r, r.left + int32_t(direction.x * k),
              r.top + int32_t(direction.y * k), whole);
    WindowPresent(window, &changed);
    clock.Yield();
    int64_t t = due();
    while (t <= k) {
      clock.Yield();
      t = due();
    }
    k = NextPosition(mode, k, t, travel, d);
    if (TransitionStepEnds(window, true)) break;
  }
  WindowPresent(window, nullptr);
  return true;
}

}  // namespace tarn
