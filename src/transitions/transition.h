#pragma once

// The numbered screen transitions.

#include <cstdint>

namespace tarn {

class GameWindow;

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

}  // namespace tarn
