#pragma once

// The history (backlog) of the text shown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "script/script_hooks.h"

namespace tarn {

struct ScriptContext;

// The text of the listed layers not yet recorded becomes one entry, with the pending voice.
bool HistoryEntryRecord(ScriptContext& context, int32_t count, const int32_t* layer_numbers);
// The history viewer: shows the recorded pages until the reader leaves it.
void HistoryModeRun(ScriptContext& context);

inline constexpr uint32_t kHistoryCharRecordSize = 28;

// One ring entry as save files hold it.
struct HistoryEntryStored {
  // The page's glyphs, kHistoryCharRecordSize bytes each, as they are stored.
  std::vector<uint8_t> char_records;
  // TAB-separated voice files; nullopt: none.
  std::optional<std::string> voice_text;
};
// The entries from the ring's start to its end, oldest first.
std::vector<HistoryEntryStored> HistoryRingEntriesGet(ScriptContext& context);
// Appends loaded entries to the ring after HistoryClear.
void HistoryRingRestore(ScriptContext& context, std::vector<HistoryEntryStored> entries);

}  // namespace tarn
