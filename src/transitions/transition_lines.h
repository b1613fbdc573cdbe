#pragma once

// The geometry the line families share (hard wipes, blinds, combs): one axis along which they
// move, columns for the first two types of a family and rows for the other two.

#include <cstdint>

#include "shell/window.h"
#include "transitions/transition.h"

namespace tarn {

class GameWindow;

struct TransitionAxis {
  bool rows = false;
  // The rectangle's extent along the axis, and the window's.
  int32_t lo = 0;
  int32_t hi = 0;
  int32_t extent = 0;

  int32_t span() const { return hi - lo; }
};

TransitionAxis TransitionAxisOf(const GameWindow& window, const TransitionRect& r, bool rows);

// The lines [first, last) along the axis, all of R across it, cut to the window: copied from
// the new picture into the shown image. Gives the rectangle copied.
WindowRect TransitionLinesCopy(GameWindow& window, const TransitionAxis& axis,
                               const TransitionRect& r, int32_t first, int32_t last);

}  // namespace tarn
