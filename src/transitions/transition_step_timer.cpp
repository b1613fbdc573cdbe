/*
 * Paces transition steps in one of two ways, fixed when the timer is built. Per-step timing
 * measures from the last step start and sleeps out the step time; total-time timing measures from
 * the construction and compares with each step's due time. Both read the shared transition clock.
 */
#include "transitions/transition_step_timer.h"

#include <algorithm>

#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_clock.h"

namespace tarn {

namespace {

constexpr int32_t kTotalTimeWaitType = 2;

}  // namespace

bool TransitionTotalTime() {
  return SystemEnvironmentGet().transition_wait_type >= kTotalTimeWaitType;
}

TransitionStepTimer::TransitionStepTimer(uint32_t duration)
    : TransitionStepTimer(duration, TransitionTotalTime()) {}

TransitionStepTimer::TransitionStepTimer(uint32_t duration, bool total_time)
    : d(duration), step_time(duration), total_time_(total_time) {
  // Both starts are set, so the step time can be read even before the first StepBegin.
  start_ = step_start_ = TransitionClockGet().Now();
}

void TransitionStepTimer::StepBegin() {
  step_start_ = TransitionClockGet().Now();
}

uint32_t TransitionStepTimer::Elapsed() const {
  // Unsigned subtraction stays right when the 32-bit clock wraps around.
  return TransitionClockGet().Now() - start_;
}

uint32_t TransitionStepTimer::StepElapsed() const {
  return TransitionClockGet().Now() - step_start_;
}

uint32_t TransitionStepTimer::Due(int64_t numerator, int64_t denominator) const {
  if (denominator <= 0) return d;
  // Step 3 of 8 with d 1000 is due at 375 ms. The product is taken in 64 bits, a negative
  // numerator counts as 0, and the result is capped to fit.
  const int64_t due = std::max<int64_t>(numerator, 0) * int64_t(d) / denominator;
  return uint32_t(std::min<int64_t>(due, UINT32_MAX));
}

bool TransitionStepTimer::Ahead(int64_t numerator, int64_t denominator) const {
  return Due(numerator, denominator) > Elapsed();
}

void TransitionStepTimer::StepWait(int64_t numerator, int64_t denominator) {
  TransitionClock& clock = TransitionClockGet();
  if (!total_time_) {
    const uint32_t spent = StepElapsed();
    // Compared before subtracting, as an overspent step would otherwise wrap to a huge sleep.
    if (spent < step_time) clock.Sleep(step_time - spent);
    return;
  }
  const uint32_t due = Due(numerator, denominator);
  const uint32_t elapsed = Elapsed();
  if (due > elapsed) clock.Sleep(due - elapsed);
}

void TransitionStepTimer::StepEnd(GameWindow& window, const WindowRect& changed,
                                  const WindowRect& r, int64_t numerator, int64_t denominator) {
  if (!total_time_) {
    WindowPresent(window, &changed);
  } else if (Ahead(numerator, denominator)) {
    WindowPresent(window, &r);
  }
  StepWait(numerator, denominator);
}

bool TransitionStepEnds(GameWindow& window, bool software) {
  if (SystemEnvironmentGet().quit_request == 1) return true;
  if (WindowSkipCheck(window)) return true;
  return software && window.drawing_held == 0;
}

}  // namespace tarn
