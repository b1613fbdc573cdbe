#include "shell/archive.h"
#include "shell/game_window.h"

namespace tarn {

// Replaced by the window classes; until then the counters of a window that never opens.
GameWindow& GameWindowGet() {
  static GameWindow window;
  return window;
}

// Replaced by the archives; until then every file is a plain file.
bool ArchiveFileLoad(std::string_view, std::vector<uint8_t>&) {
  return false;
}

}  // namespace tarn
