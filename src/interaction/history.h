#pragma once

// The history (backlog) of the text shown.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// Frees every entry, empties the ring and drops the pending voice text.
void HistoryClear(ScriptContext& context);
// The text of the listed layers not yet recorded becomes one entry, with the pending voice.
bool HistoryEntryRecord(ScriptContext& context, int32_t count, const int32_t* layer_numbers);

}  // namespace tarn
