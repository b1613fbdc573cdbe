#include <algorithm>

#include "graphics/display_device.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_lines.h"
#include "transitions/transition_masks.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kStripWidth = 8;
constexpr uint32_t kShortestStep = 16;
constexpr int32_t kModeFull = 2;

}  // namespace

bool TransitionWipe(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  const TransitionAxis axis = TransitionAxisOf(window, r, type >= 5);
  const bool forward = type == 3 || type == 5;
  TransitionStepTimer timer(d);
  int32_t w = kStripWidth;
  if (!timer.TotalTime() && SystemEnvironmentGet().transition_mode == kModeFull) {
    // Narrower strips rather than steps under 16 ms.
    for (int32_t narrow : {1, 2, 4}) {
      if (d / (kStripWidth / narrow) >= kShortestStep) {
        w = narrow;
        timer.step_time = d / (kStripWidth / narrow);
        break;
      }
    }
  }
  const int32_t span = axis.span();
  const bool direct3d = Direct3DRendering();
  if (span <= 0) {
    if (!direct3d) WindowPresent(window, nullptr);
    return true;
  }
  const int32_t n = (span + w - 1) / w;
  // The strip of step j starts at offset j x w from its edge; from the far edge the step falls
  // due when the strip is whole.
  auto numerator = [&](int32_t j) { return int64_t(forward ? j : j + 1) * w; };
  if (direct3d) {
    const std::vector<uint32_t> mask = WipeMask(type, window.width, window.height);
    const int32_t strips = std::max(1, span / w);
    return TransitionLayerSteps(window, timer, &mask, kShaderModeThreshold, n, [&](int32_t j) {
      // The edge's distance from the window's own edge, in whole strips.
      const int32_t p = forward ? axis.lo + j * w : axis.extent - axis.hi + j * w;
      const double t = std::clamp(1000.0 * (p / w) / strips, 0.0, 1000.0);
      return TransitionLayerStep{t, numerator(j), span};
    });
  }
  if (!TransitionFramesReady(window)) return true;
  return TransitionSoftwareSteps(window, timer, r, n, [&](int32_t j) {
    const int32_t first = forward ? axis.lo + j * w : axis.hi - (j + 1) * w;
    // The last strip may reach past R; it stops at the window's edge.
    const WindowRect changed = TransitionLinesCopy(window, axis, r, first, first + w);
    return TransitionStep{changed, numerator(j), span};
  });
}

}  // namespace tarn
