#include "savedata/save_data.h"
#include "savedata/system_data.h"

namespace tarn {

// Replaced by the save files; until then a load restores nothing.
bool SaveDataSlotRead(int32_t, ScriptContext&) {
  return false;
}
bool SaveDataFileDelete(int32_t) {
  return false;
}

// Replaced by "System.dat"; until then it is never read, so writing it has nothing to do.
bool SystemDataFileRead(SystemEnvironment&) {
  return false;
}
bool SystemDataFileWrite(SystemEnvironment&) {
  return true;
}

}  // namespace tarn
