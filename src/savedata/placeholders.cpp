#include "savedata/graphic_layer_record.h"
#include "savedata/script_frame_record.h"

namespace tarn {

// Replaced by the layer and frame records; until then a save holds neither, and a file that
// claims to is refused.
bool GraphicLayerWrite(SaveFileBuilder&, GraphicLayer&) {
  return false;
}
bool GraphicLayerParse(const ByteReader&, uint64_t, uint64_t, uint64_t, GraphicLayerStored&,
                       uint64_t&) {
  return false;
}
void GraphicLayerRead(GraphicLayer&, const GraphicLayerStored&) {}
bool ScriptStateWrite(SaveFileBuilder&, ScriptContext&, const ScriptFrame&) {
  return false;
}
bool ScriptStateParse(const ByteReader&, uint64_t, uint64_t, uint64_t, ScriptFrameStored&,
                      uint64_t&) {
  return false;
}
void ScriptStateRead(ScriptContext&, ScriptFrame&, const ScriptFrameStored&) {}

}  // namespace tarn
