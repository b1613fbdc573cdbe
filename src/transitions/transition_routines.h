#pragma once

// The routines of the transition families, one per family; the type says the direction.

#include <cstdint>

#include "transitions/transition.h"

namespace tarn {

bool TransitionDissolve(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
// The level form ("TransitionWaitType" 0); otherwise it runs the timed form.
bool TransitionCrossFade(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionCrossFadeTimed(GameWindow& window, int32_t type, uint32_t d,
                              const TransitionRect& r);
bool TransitionWipe(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionBlinds(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionComb(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionSoftWipe(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionTiles(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionQuadrantSplit(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionSplitWipe(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionBarnDoor(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);
bool TransitionSlide(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r);

// The rule-image routines: 256 levels on the clock whatever "TransitionWaitType" says.
bool UserTransitionHard(GameWindow& window, const Surface& rule, uint32_t d,
                        const TransitionRect& r);
bool UserTransitionSoft(GameWindow& window, const Surface& rule, uint32_t d,
                        const TransitionRect& r);
// The shakes: types 1 to 4 alternate between two offsets, 5 and 6 jitter through a table.
bool ShakeAlternate(GameWindow& window, int32_t type, int32_t period, int32_t amplitude);
bool ShakeJitter(GameWindow& window, int32_t type, int32_t period, int32_t amplitude);

// The level form's levels (2^n) and the time of one level for a scaled duration.
struct CrossFadeLevels {
  uint32_t n = 3;
  uint32_t level_time = 0;
};
CrossFadeLevels CrossFadeLevelsOf(int32_t mode, uint32_t d);

}  // namespace tarn
