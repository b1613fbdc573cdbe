#pragma once

// The mode icons and the wait-skip test of the reading modes.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// Shows or removes the auto, read-skip and skip icons so that they follow the modes.
void ModeIconsUpdate(ScriptContext& context, uint8_t auto_mode, uint8_t read_skip_mode,
                     uint8_t skip_mode);
// Whether the current wait ends at once.
bool WaitSkipCheck(ScriptContext& context);

}  // namespace tarn
