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
// The ring as it was before a page was recorded for one viewer run only.
struct HistoryMark {
  int32_t start = 0;
  int32_t end = 0;
  std::string pending_voice_text;
};
HistoryMark HistoryMarkTake(const ScriptContext& context);
// Takes out the entry recorded since the mark, when one was, and gives back the ring's start and
// the pending voice; a full ring keeps its oldest page.
void HistoryEntryUndo(ScriptContext& context, const HistoryMark& mark);
// The viewer; on the GameThread.
void HistoryModeRun(ScriptContext& context);
// The pages the ring holds (at most 999).
int32_t HistoryPageCount(const ScriptContext& context);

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
