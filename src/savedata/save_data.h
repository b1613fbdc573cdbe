#pragma once

// Save files.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// Reads the save file of the slot and restores the interpreter state from it.
bool SaveDataSlotRead(int32_t slot, ScriptContext& context);

}  // namespace tarn
