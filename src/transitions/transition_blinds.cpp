/*
 * Opens the new picture in bands of 16 lines, one line of each band per step, so that 16 steps
 * cover everything. Direct3D rendering leaves the choice of lines to a mask and raises the
 * transmittance by 62.5 a step, while software rendering copies the lines itself.
 */
#include <algorithm>

#include "graphics/display_device.h"
#include "shell/game_window.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_lines.h"
#include "transitions/transition_masks.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kSteps = 16;
constexpr int32_t kBand = 16;
constexpr double kTransmittancePerStep = 62.5;

}  // namespace

bool TransitionBlinds(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  const TransitionAxis axis = TransitionAxisOf(window, r, type >= 9);
  const bool forward = type == 7 || type == 9;
  TransitionStepTimer timer(d);
  if (Direct3DRendering()) {
    const std::vector<uint32_t> mask = BlindsMask(type, window.width, window.height);
    return TransitionLayerSteps(window, timer, &mask, kShaderModeThreshold, kSteps, [](int32_t s) {
      return TransitionLayerStep{kTransmittancePerStep * s, s, kSteps};
    });
  }
  if (!TransitionFramesReady(window)) return true;
  return TransitionSoftwareSteps(window, timer, r, kSteps, [&](int32_t k) {
    // Bands opening from their far line start one band early; lines outside R are left out.
    const int32_t start = forward ? axis.lo + k : axis.lo - k;
    for (int32_t line = start; line < axis.hi + (forward ? 0 : kBand); line += kBand) {
      if (line >= axis.lo && line < axis.hi) TransitionLinesCopy(window, axis, r, line, line + 1);
    }
    return TransitionStep{TransitionWindowRect(r), k, kSteps};
  });
}

}  // namespace tarn
