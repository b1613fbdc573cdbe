#include <algorithm>

#include "graphics/pixel_kernels.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kGradient = 255;
constexpr int32_t kStepWidth = 8;
constexpr int32_t kModeQuarter = 0;
constexpr int32_t kModeFull = 2;
constexpr uint32_t kQuarterShortest = 32;
constexpr int32_t kQuarterDoublings = 4;

struct SoftWipeSteps {
  int32_t s = kStepWidth;
  uint32_t step_time = 0;
};

SoftWipeSteps SoftWipeStepsOf(bool total_time, int32_t mode, uint32_t d) {
  SoftWipeSteps steps{kStepWidth, d};
  if (total_time) return steps;
  if (mode == kModeQuarter) {
    // Wider steps rather than steps under 32 ms.
    for (int32_t i = 0; i < kQuarterDoublings && steps.step_time < kQuarterShortest; ++i) {
      steps.s *= 2;
      steps.step_time *= 2;
    }
  } else if (mode == kModeFull) {
    if (d > 128) {
      steps = {1, d / 8};
    } else if (d > 64) {
      steps = {2, d / 4};
    } else if (d > 32) {
      steps = {4, d / 2};
    } else if (d < 16) {
      steps = {16, 2 * d};
    }
  }
  return steps;
}

// One row's band: `fresh_first` bands (from the left corners) start with the new part, the
// others end with it. Only pixels inside R are written.
void BandDraw(GameWindow& window, const Surface& old, const TransitionRect& r, int32_t y, int64_t b,
              int32_t s, bool fresh_first) {
  Surface& shown = window.shown_image;
  const Surface& fresh = window.composed_frame;
  uint32_t* to = shown.Row(shown.colourPixels, y);
  const uint32_t* from_new = fresh.Row(fresh.colourPixels, y);
  const uint32_t* from_old = old.Row(old.colourPixels, y);
  const int64_t new_left = fresh_first ? b : b + kGradient;
  const int64_t ramp_left = fresh_first ? b + s : b;
  const int64_t l = std::max<int64_t>(new_left, r.left),
                h = std::min<int64_t>(new_left + s, r.right);
  if (l < h) std::copy(from_new + l, from_new + h, to + l);
  const int64_t gl = std::max<int64_t>(ramp_left, r.left);
  const int64_t gh = std::min<int64_t>(ramp_left + kGradient, r.right);
  if (gl >= gh) return;
  // Weight of the new picture: 255 falling to 1 after the new part, 1 rising to 255 before it.
  const int32_t offset = int32_t(gl - ramp_left);
  const int32_t weight = fresh_first ? kGradient - offset : 1 + offset;
  PixelKernelsActive().gradientMix(to + gl, from_old + gl, from_new + gl, int32_t(gh - gl), weight,
                                   fresh_first ? -1 : 1);
}

}  // namespace

bool TransitionSoftWipe(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  TransitionCpuFrames frames(window);
  if (!frames.Ready()) return true;
  TransitionSnapshot old(window);
  if (!old.Ready()) return true;
  TransitionStepTimer timer(d);
  const SoftWipeSteps steps =
      SoftWipeStepsOf(timer.TotalTime(), SystemEnvironmentGet().transition_mode, d);
  timer.step_time = steps.step_time;
  const int32_t s = steps.s;
  const bool from_left = type == 15 || type == 17;
  const bool from_top = type == 15 || type == 16;
  // Positions: from the left, left - 255 rising while below right + bottom; from the right,
  // right falling while at least left - bottom - 256.
  const int64_t travel = int64_t(r.right) - r.left + r.bottom + (from_left ? kGradient : 256);
  const int64_t n = from_left ? (travel + s - 1) / s : travel / s + 1;
  return TransitionSoftwareSteps(window, timer, r, int32_t(n), [&](int32_t i) {
    const int64_t p = from_left ? int64_t(r.left) - kGradient + int64_t(i) * s
                                : int64_t(r.right) - int64_t(i) * s;
    for (int32_t y = r.top; y < r.bottom; ++y) {
      // Each row lags one column behind the one nearer the corner.
      const int64_t lag = from_top ? y - r.top : r.bottom - 1 - y;
      const int64_t b = from_left ? p - s - lag : p + lag;
      BandDraw(window, old.image, r, y, b, s, from_left);
    }
    const int64_t numerator = from_left ? p - r.left + kGradient : int64_t(r.right) - p;
    return TransitionStep{TransitionWindowRect(r), numerator, travel};
  });
}

}  // namespace tarn
