#pragma once

// The history (backlog) of the text shown.

#include <cstdint>

#include "script/script_hooks.h"

namespace tarn {

struct ScriptContext;

// The text of the listed layers not yet recorded becomes one entry, with the pending voice.
bool HistoryEntryRecord(ScriptContext& context, int32_t count, const int32_t* layer_numbers);
// The history viewer: shows the recorded pages until the reader leaves it.
void HistoryModeRun(ScriptContext& context);

}  // namespace tarn
