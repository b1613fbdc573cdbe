#pragma once

// Save files.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// Reads the save file of the slot and restores the interpreter state from it.
bool SaveDataSlotRead(int32_t slot, ScriptContext& context);

// Deletes the slot's file; true when deleted.
bool SaveDataFileDelete(int32_t slot);

}  // namespace tarn
