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

// The level form's levels (2^n) and the time of one level for a scaled duration.
struct CrossFadeLevels {
  uint32_t n = 3;
  uint32_t level_time = 0;
};
CrossFadeLevels CrossFadeLevelsOf(int32_t mode, uint32_t d);

}  // namespace tarn
