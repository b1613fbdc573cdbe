#pragma once

// Save files.

#include <cstdint>
#include <string_view>

namespace tarn {

struct ScriptContext;

// Reads the save file of the slot and restores the interpreter state from it.
bool SaveDataSlotRead(int32_t slot, ScriptContext& context);

// Writes the save file of the slot (slot 0: the automatic save taken at each choice).
bool SaveDataSlotWrite(int32_t slot, ScriptContext& context);

// Writes the interpreter state into the named save file (the snapshot "savedata.---" that a
// menu script started from a wait may copy to a slot).
bool SaveDataNamedWrite(ScriptContext& context, std::string_view name);

// Deletes the slot's file; true when deleted.
bool SaveDataFileDelete(int32_t slot);

}  // namespace tarn
