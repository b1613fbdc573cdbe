#include "commands/text_window_commands.h"

namespace tarn {

// Replaced by the text-window commands; no text window is drawn yet.
bool TextWindowSelect(ScriptContext&, int32_t) {
  return true;
}

}  // namespace tarn
