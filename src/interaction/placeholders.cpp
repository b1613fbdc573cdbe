#include "interaction/history.h"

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

}  // namespace tarn
