#include "shell/game_window.h"

namespace tarn {

// Replaced by the window classes; until then the counters of a window that never opens.
GameWindow& GameWindowGet() {
  static GameWindow window;
  return window;
}

}  // namespace tarn
