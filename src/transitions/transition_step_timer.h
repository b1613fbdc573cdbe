#pragma once

// The pacing shared by the step transitions. Per-step timing ("TransitionWaitType" 0 or 1):
// every step lasts the step time, the changed part presented, the rest slept. Total-time
// timing (2 or more): the whole transition lasts d, step k of n falls due at k x d / n after the
// start; a step ahead of its time presents the rectangle and sleeps until due, a late one
// presents nothing.

#include <cstdint>

#include "shell/window.h"

namespace tarn {

class GameWindow;

class TransitionStepTimer {
 public:
  // Notes the start; the step time starts as d.
  explicit TransitionStepTimer(uint32_t d);
  // With the timing given, whatever "TransitionWaitType" says.
  TransitionStepTimer(uint32_t d, bool total_time);

  bool TotalTime() const { return total_time_; }
  // Per-step timing: the start of a step.
  void StepBegin();
  // The end of a step's drawing. Per-step timing presents `changed` and sleeps the rest of the
  // step time; total-time timing lets the step fall due at numerator x d / denominator.
  void StepEnd(GameWindow& window, const WindowRect& changed, const WindowRect& r,
               int64_t numerator, int64_t denominator);
  // The same pacing with nothing presented (the frame clock presents Direct3D frames).
  void StepWait(int64_t numerator, int64_t denominator);
  // Total-time timing: whether the step is still ahead of its time.
  bool Ahead(int64_t numerator, int64_t denominator) const;
  // Milliseconds since the start.
  uint32_t Elapsed() const;
  // Milliseconds since StepBegin.
  uint32_t StepElapsed() const;

  uint32_t d;
  uint32_t step_time;

 private:
  // The due time of a step, in ms after the start.
  uint32_t Due(int64_t numerator, int64_t denominator) const;

  bool total_time_;
  uint32_t start_;
  uint32_t step_start_;
};

// Whether a transition ends after its current step: the quit request, a cut short, and in
// software drawing the drawing-held flag found at 0.
bool TransitionStepEnds(GameWindow& window, bool software);

// True with total-time timing.
bool TransitionTotalTime();

}  // namespace tarn
