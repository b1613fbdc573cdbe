/*
 * Runs a transition whose order comes from a rule picture: the brighter a rule pixel, the sooner
 * that window pixel changes. The hard and soft entry points share one routine and differ only in
 * the kernel or shader mode it picks. Under Direct3D the rule becomes the mask of a transition
 * layer and each step only sets the layer's transmittance. Otherwise each step rebuilds the
 * rectangle from a snapshot of the old picture, the composed frame and the rule values.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/pixel_kernels.h"
#include "graphics/render_lock.h"
#include "shell/game_window.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_step_timer.h"

namespace tarn {

namespace {

constexpr uint32_t kLevels = 256;

// The rule value of every window pixel: floor((r + g + b) / 3) inside the rule picture, 0 (last
// to change) outside it. Rows from the top.
std::vector<uint8_t> RulePlane(const Surface& rule, int32_t width, int32_t height) {
  std::vector<uint8_t> plane(size_t(width) * size_t(height), 0);
  // The smaller of both sizes: a larger rule is cut at the window, a smaller one is not read past
  // its edge.
  const int32_t w = std::min(width, rule.width), h = std::min(height, rule.height);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = rule.Row(rule.colourPixels, y);
    uint8_t* out = plane.data() + size_t(y) * size_t(width);
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = in[x];
      // Channels 255, 255 and 0 give 510 / 3 = 170; the largest sum, 765, gives 255 and still fits
      // the byte.
      out[x] = uint8_t(((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3);
    }
  }
  return plane;
}

// The Direct3D mask: the rule's blue channel, bottom-up, 0 outside the rule picture.
std::vector<uint32_t> RuleMask(const Surface& rule, int32_t width, int32_t height) {
  std::vector<uint32_t> mask(size_t(width) * size_t(height), 0);
  const int32_t w = std::min(width, rule.width), h = std::min(height, rule.height);
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = rule.Row(rule.colourPixels, y);
    // Flips the rows: at height 480, rule row 0 goes to mask row 479.
    uint32_t* out = mask.data() + size_t(height - 1 - y) * size_t(width);
    for (int32_t x = 0; x < w; ++x) out[x] = in[x] & 0xFF;
  }
  return mask;
}

bool RuleDirect3D(GameWindow& window, const Surface& rule, uint32_t d, int32_t shader_mode) {
  const std::vector<uint32_t> mask = RuleMask(rule, window.width, window.height);
  TransitionLayer layer(window, &mask, shader_mode);
  if (!layer.Ready()) return true;
  TransitionStepTimer timer(d, true);
  for (uint32_t k = 1; k <= kLevels; ++k) {
    // Dividing by 257 runs the value from about 3.9 at k = 1 to about 996.1 at k = 256, short of
    // both 0 and 1000.
    layer.TransmittanceSet(k * 1000.0 / (kLevels + 1));
    timer.StepWait(k, kLevels);
    if (TransitionStepEnds(window, false)) break;
  }
  return true;
}

// False only when the rule has no usable pixels; missing frames or a missing snapshot still give
// true.
bool RuleRun(GameWindow& window, const Surface& rule, uint32_t d, const TransitionRect& r,
             bool soft) {
  // A rule that failed to load (after its box): nothing to go by.
  if (rule.colourPixels == nullptr || rule.width <= 0 || rule.height <= 0) return false;
  if (Direct3DRendering()) {
    return RuleDirect3D(window, rule, d, soft ? kShaderModeSoftThreshold : kShaderModeThreshold);
  }
  if (!TransitionFramesReady(window)) return true;
  // The steps overwrite the shown image, so the old picture has to be held apart before the first
  // of them.
  TransitionSnapshot old(window);
  if (!old.Ready()) return true;
  const std::vector<uint8_t> plane = RulePlane(rule, window.width, window.height);
  const PixelKernels& kernels = PixelKernelsActive();
  Surface& shown = window.shown_image;
  const Surface& fresh = window.composed_frame;
  const WindowRect changed = TransitionWindowRect(r);
  const int32_t count = r.right - r.left;
  TransitionStepTimer timer(d, true);
  for (uint32_t k = 1; k <= kLevels; ++k) {
    // A step may go undrawn but is still waited for. Each drawn step rebuilds the whole rectangle,
    // so one left out leaves no gap.
    if (timer.Ahead(k, kLevels)) {
      GraphicLayerManager* manager = window.layer_manager.get();
      // Weather keeps moving during the transition, so the new picture is composed again before
      // this step reads it.
      if (WeatherModeGet() != 0 && manager != nullptr) {
        RecursiveLockGuard guard(RenderLockGet());
        GraphicLayersComposeAllUnlocked(*manager, window.composed_frame,
                                        {0, 0, window.width, window.height});
      }
      for (int32_t y = r.top; y < r.bottom && count > 0; ++y) {
        uint32_t* to = shown.Row(shown.colourPixels, y) + r.left;
        const uint32_t* from_old = old.image.Row(old.image.colourPixels, y) + r.left;
        const uint32_t* from_new = fresh.Row(fresh.colourPixels, y) + r.left;
        const uint8_t* values = plane.data() + size_t(y) * size_t(window.width) + r.left;
        if (soft) {
          kernels.ruleBlend(to, from_old, from_new, values, count, int32_t(k));
        } else {
          kernels.ruleSelect(to, from_old, from_new, values, count, int32_t(k));
        }
      }
      WindowPresent(window, &changed);
    }
    timer.StepWait(k, kLevels);
    if (TransitionStepEnds(window, true)) break;
  }
  // The steps present only the rectangle; this shows the whole window, also after an early end.
  WindowPresent(window, nullptr);
  return true;
}

}  // namespace

bool UserTransitionHard(GameWindow& window, const Surface& rule, uint32_t d,
                        const TransitionRect& r) {
  return RuleRun(window, rule, d, r, false);
}

bool UserTransitionSoft(GameWindow& window, const Surface& rule, uint32_t d,
                        const TransitionRect& r) {
  return RuleRun(window, rule, d, r, true);
}

}  // namespace tarn
