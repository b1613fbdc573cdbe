#include "transitions/transition.h"

namespace tarn {

// Replaced by the transition driver; nothing is animated yet.
bool TransitionRun(GameWindow&, int32_t, int32_t, const TransitionRect*) {
  return false;
}

}  // namespace tarn
