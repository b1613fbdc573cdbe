#pragma once

// The history (backlog) of the text shown.

#include <cstdint>

#include "script/script_hooks.h"

namespace tarn {

struct ScriptContext;

// The text of the listed layers not yet recorded becomes one entry, with the pending voice.
bool HistoryEntryRecord(ScriptContext& context, int32_t count, const int32_t* layer_numbers);

}  // namespace tarn
