/*
 * Turns columns and rows into one axis so that a line routine needs just one loop, and copies runs
 * of lines from the new picture.
 */
#include "transitions/transition_lines.h"

#include <algorithm>

#include "shell/game_window.h"
#include "transitions/transition_steps.h"

namespace tarn {

TransitionAxis TransitionAxisOf(const GameWindow& window, const TransitionRect& r, bool rows) {
  TransitionAxis axis;
  axis.rows = rows;
  axis.lo = rows ? r.top : r.left;
  axis.hi = rows ? r.bottom : r.right;
  axis.extent = rows ? window.height : window.width;
  return axis;
}

WindowRect TransitionLinesCopy(GameWindow& window, const TransitionAxis& axis,
                               const TransitionRect& r, int32_t first, int32_t last) {
  // The cut is to the window and not to R, so callers keep their lines within lo and hi; -3 to 5
  // becomes 0 to 5.
  first = std::max(first, 0);
  last = std::min(last, axis.extent);
  if (last <= first) return {};
  const WindowRect copied = axis.rows ? WindowRect{r.left, first, r.right, last}
                                      : WindowRect{first, r.top, last, r.bottom};
  TransitionNewCopy(window, copied.left, copied.top, copied.right, copied.bottom);
  return copied;
}

}  // namespace tarn
