#pragma once

// The numbered screen transitions.

#include <cstdint>

namespace tarn {

class GameWindow;
class Surface;

// A transition rectangle in window coordinates.
struct TransitionRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

// Animates the change to what the layers now describe: type 1 to 32, duration in ms (negative:
// the type's default), area null for the whole window. False when nothing was animated.
bool TransitionRun(GameWindow& window, int32_t type, int32_t duration, const TransitionRect* area);

// The same around a rule image (Surface of the caller's): kind 1 hard edge, 2 soft edge; the
// duration in ms as given (negative: 0). False when nothing was animated.
bool UserTransitionRun(GameWindow& window, int32_t kind, const Surface& rule, int32_t duration,
                       const TransitionRect* area);
// Shakes the picture: type 1 to 6, period in ms (negative: the type's default), amplitude in
// pixels. False when no shake ran.
bool EffectRun(GameWindow& window, int32_t type, int32_t period, int32_t amplitude);

// A routine of one family: (window, type, d after defaults and scaling, the clamped rectangle),
// true once it started.
using TransitionRoutine = bool (*)(GameWindow& window, int32_t type, uint32_t d,
                                   const TransitionRect& r);
// Null for a type that runs nothing.
TransitionRoutine TransitionRoutineOf(int32_t type);
// The duration a routine gets, before scaling: the given one, or the default of the type and
// "TransitionWaitType".
uint32_t TransitionDuration(int32_t type, int32_t duration, int32_t wait_type);
// Shortened by "TransitionMode" 0 (a quarter) or 1 (a half), never to 0.
uint32_t TransitionDurationScaled(uint32_t d, int32_t mode);

// DrawStop filled the spare image (the old picture without effect layers) for the next timed
// fade to rebuild from.
void TransitionSpareImageMark();
// Taken by the fade that uses it.
bool TransitionSpareImageTake();

}  // namespace tarn
