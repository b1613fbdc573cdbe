/*
 * Replaces the old picture in 16 steps, one pixel of every 4 x 4 block a step. Both rendering
 * paths draw on the same table of offsets: Direct3D through a mask over the window, software by
 * copying straight from the composed frame.
 */
#include "graphics/display_device.h"
#include "shell/game_window.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_masks.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kSteps = 16;
constexpr int32_t kBlock = 4;
constexpr double kTransmittancePerStep = 62.5;

}  // namespace

bool TransitionDissolve(GameWindow& window, int32_t, uint32_t d, const TransitionRect& r) {
  TransitionStepTimer timer(d);
  if (Direct3DRendering()) {
    const std::vector<uint32_t> mask = DissolveMask(window.width, window.height);
    return TransitionLayerSteps(window, timer, &mask, kShaderModeThreshold, kSteps, [](int32_t s) {
      return TransitionLayerStep{kTransmittancePerStep * s, s, kSteps};
    });
  }
  if (!TransitionFramesReady(window)) return true;
  Surface& shown = window.shown_image;
  const Surface& fresh = window.composed_frame;
  return TransitionSoftwareSteps(window, timer, r, kSteps, [&](int32_t k) {
    const DitherOffset offset = DissolveOffsetOf(k);
    // For k 4 the offset is (1, 1), so an R starting at (10, 20) gets columns 11, 15, 19 and rows
    // 21, 25 and so on. The offsets count from R's corner.
    for (int32_t y = r.top + offset.y; y < r.bottom; y += kBlock) {
      const uint32_t* from = fresh.Row(fresh.colourPixels, y);
      uint32_t* to = shown.Row(shown.colourPixels, y);
      for (int32_t x = r.left + offset.x; x < r.right; x += kBlock) to[x] = from[x];
    }
    return TransitionStep{TransitionWindowRect(r), k, kSteps};
  });
}

}  // namespace tarn
