#include "savedata/read_text_store.h"
#include "savedata/save_data.h"

namespace tarn {

// Replaced by the save files; until then a load restores nothing.
bool SaveDataSlotRead(int32_t, ScriptContext&) {
  return false;
}

// Replaced by the read-text store; until then no script keeps read marks.
ReadTextStore& ReadTextStoreGet() {
  static ReadTextStore store;
  return store;
}
uint8_t* ReadTextStoreBlockGet(ReadTextStore&, std::string_view, uint32_t) {
  return nullptr;
}

}  // namespace tarn
