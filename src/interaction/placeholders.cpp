#include "interaction/history.h"
#include "interaction/mode_icon.h"
#include "platform/win_constants.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

// Replaced by the history; the ring does not exist yet.
void HistoryClear(ScriptContext&) {}
bool HistoryEntryRecord(ScriptContext&, int32_t, const int32_t*) {
  return true;
}
std::vector<HistoryEntryStored> HistoryRingEntriesGet(ScriptContext&) {
  return {};
}
void HistoryRingRestore(ScriptContext&, std::vector<HistoryEntryStored>) {}

// Replaced by the mode icons; no icon is defined yet.
void ModeIconsUpdate(ScriptContext&, uint8_t, uint8_t, uint8_t) {}

// Replaced by the reading modes; until then no wait ends at once.
bool WaitSkipCheck(ScriptContext&) {
  return false;
}

}  // namespace tarn
