#include "savedata/save_data.h"

namespace tarn {

// Replaced by the save files; until then a load restores nothing.
bool SaveDataSlotRead(int32_t, ScriptContext&) {
  return false;
}

}  // namespace tarn
