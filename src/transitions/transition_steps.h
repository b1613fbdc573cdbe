#pragma once

// The loops every step transition shares: draw a step, pace it, test for its end; and the
// Direct3D form that only changes the transition layer between steps.

#include <cstdint>
#include <functional>
#include <vector>

#include "shell/window.h"
#include "transitions/transition.h"
#include "transitions/transition_step_timer.h"

namespace tarn {

// What a software step changed and when it falls due (numerator x d / denominator).
struct TransitionStep {
  WindowRect changed;
  int64_t numerator = 0;
  int64_t denominator = 1;
};

// Steps 0 to n - 1 drawn into the shown image, then the whole window presented. True.
bool TransitionSoftwareSteps(GameWindow& window, TransitionStepTimer& timer,
                             const TransitionRect& r, int32_t n,
                             const std::function<TransitionStep(int32_t)>& draw);

struct TransitionLayerStep {
  double transmittance = 0;
  int64_t numerator = 0;
  int64_t denominator = 1;
};

// Direct3D: the transition layer with the mask and shader mode; steps 0 to n - 1 each set its
// transmittance and wait; the layer goes on every way out. True.
bool TransitionLayerSteps(GameWindow& window, TransitionStepTimer& timer,
                          const std::vector<uint32_t>* mask, int32_t shader_mode, int32_t n,
                          const std::function<TransitionLayerStep(int32_t)>& step);

// Copies the columns [left, right) of the rows [top, bottom) of the new picture into the shown
// image, cut to the window.
void TransitionNewCopy(GameWindow& window, int32_t left, int32_t top, int32_t right,
                       int32_t bottom);

}  // namespace tarn
