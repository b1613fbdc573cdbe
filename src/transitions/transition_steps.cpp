/*
 * Holds the loops that step routines share, one for software drawing and one for a Direct3D layer.
 * Each step starts its clock, calls back for its drawing or level, waits, and then checks whether
 * to stop.
 */
#include "transitions/transition_steps.h"

#include "shell/game_window.h"
#include "transitions/transition_frames.h"

namespace tarn {

bool TransitionSoftwareSteps(GameWindow& window, TransitionStepTimer& timer,
                             const TransitionRect& r, int32_t n,
                             const std::function<TransitionStep(int32_t)>& draw) {
  const WindowRect whole = TransitionWindowRect(r);
  for (int32_t k = 0; k < n; ++k) {
    // Begun before the drawing, so that drawing time counts towards the step time.
    timer.StepBegin();
    const TransitionStep step = draw(k);
    timer.StepEnd(window, step.changed, whole, step.numerator, step.denominator);
    if (TransitionStepEnds(window, true)) break;
  }
  // Also reached after an early end or with n at 0, and needed with total-time timing, where late
  // steps present nothing.
  WindowPresent(window, nullptr);
  return true;
}

bool TransitionLayerSteps(GameWindow& window, TransitionStepTimer& timer,
                          const std::vector<uint32_t>* mask, int32_t shader_mode, int32_t n,
                          const std::function<TransitionLayerStep(int32_t)>& step) {
  TransitionLayer layer(window, mask, shader_mode);
  if (!layer.Ready()) return true;
  for (int32_t k = 0; k < n; ++k) {
    timer.StepBegin();
    const TransitionLayerStep s = step(k);
    layer.TransmittanceSet(s.transmittance);
    // Waits without presenting, since the frame clock shows the layer's new level.
    timer.StepWait(s.numerator, s.denominator);
    if (TransitionStepEnds(window, false)) break;
  }
  return true;
}

void TransitionNewCopy(GameWindow& window, int32_t left, int32_t top, int32_t right,
                       int32_t bottom) {
  FrameRectCopy(window.shown_image, window.composed_frame, {left, top, right, bottom});
}

}  // namespace tarn
