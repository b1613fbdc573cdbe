#include "interaction/history.h"
#include "interaction/mode_icon.h"

namespace tarn {

// Replaced by the history; the ring does not exist yet.
void HistoryClear(ScriptContext&) {}

// Replaced by the mode icons; no icon is defined yet.
void ModeIconsUpdate(ScriptContext&, uint8_t, uint8_t, uint8_t) {}

// Replaced by the reading modes; until then no wait ends at once.
bool WaitSkipCheck(ScriptContext&) {
  return false;
}

}  // namespace tarn
