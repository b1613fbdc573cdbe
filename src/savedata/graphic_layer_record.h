#pragma once

// The records of one graphic layer with its sprites inside a save file's interpreter state.

#include <cstdint>

#include "savedata/save_file_builder.h"
#include "shell/byte_reader.h"

namespace tarn {

class GraphicLayer;

// One layer record that passed its checks.
struct GraphicLayerStored {
  int32_t number = 0;
};

// Appends the layer's records; false when nothing was written.
bool GraphicLayerWrite(SaveFileBuilder& out, GraphicLayer& layer);
// Checks the records at `offset`, all inside [section_start, section_end); `next` is the stored
// offset of the following layer record.
bool GraphicLayerParse(const ByteReader& file, uint64_t offset, uint64_t section_start,
                       uint64_t section_end, GraphicLayerStored& out, uint64_t& next);
// Under the render lock.
void GraphicLayerRead(GraphicLayer& layer, const GraphicLayerStored& stored);

}  // namespace tarn
