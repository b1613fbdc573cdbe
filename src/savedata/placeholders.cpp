#include "savedata/save_data.h"

namespace tarn {

// Replaced by the save files; until then a load restores nothing.
bool SaveDataSlotRead(int32_t, ScriptContext&) {
  return false;
}
bool SaveDataFileDelete(int32_t) {
  return false;
}

}  // namespace tarn
