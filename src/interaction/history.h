#pragma once

// The history (backlog) of the text shown.

namespace tarn {

struct ScriptContext;

// Frees every entry, empties the ring and drops the pending voice text.
void HistoryClear(ScriptContext& context);

}  // namespace tarn
