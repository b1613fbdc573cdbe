#pragma once

// What the interpreter asks of the subsystems built on it. Declared here so that the script
// subsystem sees nothing above it; the interaction subsystem defines them.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// Frees every history entry, empties the ring and drops the pending voice text.
void HistoryClear(ScriptContext& context);
// Shows or removes the auto, read-skip and skip icons so that they follow the modes.
void ModeIconsUpdate(ScriptContext& context, uint8_t auto_mode, uint8_t read_skip_mode,
                     uint8_t skip_mode);
// Whether the current wait ends at once.
bool WaitSkipCheck(ScriptContext& context);

}  // namespace tarn
