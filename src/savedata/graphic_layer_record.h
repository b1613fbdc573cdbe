#pragma once

// The records of one graphic layer with its sprites inside a save file's interpreter state:
// the 280-byte layer record, the picture's file names, the sprites' texts and frame lists and
// one 120-byte record per sprite slot. Pixels are never stored.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "graphics/animation_table.h"
#include "savedata/save_file_builder.h"
#include "savedata/save_record.h"
#include "shell/byte_reader.h"

namespace tarn {

class GraphicLayer;

inline constexpr uint32_t kGraphicLayerRecordSize = 280;
inline constexpr uint32_t kSpriteRecordSize = 120;

using GraphicLayerRecord = SaveRecord<kGraphicLayerRecordSize>;
using SpriteRecord = SaveRecord<kSpriteRecordSize>;

// Field offsets of the layer record.
namespace layer_field {
inline constexpr size_t kSize = 0;
inline constexpr size_t kNext = 4;
inline constexpr size_t kNumber = 8;
inline constexpr size_t kImageType = 12;
inline constexpr size_t kX = 32;
inline constexpr size_t kY = 36;
inline constexpr size_t kVisible = 40;
inline constexpr size_t kFontSlot = 44;
inline constexpr size_t kTextColour = 48;
inline constexpr size_t kCursorX = 52;
inline constexpr size_t kCursorY = 56;
inline constexpr size_t kTextArea = 60;
inline constexpr size_t kKeyWaitIconX = 76;
inline constexpr size_t kKeyWaitIconY = 80;
inline constexpr size_t kKeyWaitIconMode = 84;
inline constexpr size_t kColourNameOffset = 92;
inline constexpr size_t kColourNameLength = 96;
inline constexpr size_t kMaskNameOffset = 100;
inline constexpr size_t kMaskNameLength = 104;
inline constexpr size_t kSpriteOffset = 108;
inline constexpr size_t kSpriteCount = 112;
inline constexpr size_t kTransmittance = 116;
inline constexpr size_t kHistoryRecorded = 120;
inline constexpr size_t kTextMode = 124;
inline constexpr size_t kShadowColour = 128;
inline constexpr size_t kOutlineColour = 132;
inline constexpr size_t kMoveMode = 136;
inline constexpr size_t kMoveSpeedX = 144;
inline constexpr size_t kMoveSpeedY = 152;
inline constexpr size_t kScaled = 160;
inline constexpr size_t kScaleX = 168;
inline constexpr size_t kScaleY = 176;
inline constexpr size_t kScaleCentreX = 184;
inline constexpr size_t kScaleCentreY = 188;
inline constexpr size_t kScaleAnimating = 192;
inline constexpr size_t kScaleSpeedX = 200;
inline constexpr size_t kScaleSpeedY = 208;
inline constexpr size_t kScaleTargetX = 216;
inline constexpr size_t kScaleTargetY = 224;
inline constexpr size_t kAngle = 232;
inline constexpr size_t kRotateCentreX = 240;
inline constexpr size_t kRotateCentreY = 244;
inline constexpr size_t kRotateMode = 248;
inline constexpr size_t kRotateSpeed = 256;
inline constexpr size_t kRotateTarget = 264;
inline constexpr size_t kOriginX = 268;
inline constexpr size_t kOriginY = 272;
}  // namespace layer_field

// Field offsets of the sprite record.
namespace sprite_field {
inline constexpr size_t kSize = 0;
inline constexpr size_t kKind = 8;
inline constexpr size_t kVisible = 12;
inline constexpr size_t kX = 16;
inline constexpr size_t kY = 20;
inline constexpr size_t kWidth = 24;
inline constexpr size_t kHeight = 28;
inline constexpr size_t kSource = 32;
inline constexpr size_t kFrameTimeLeft = 48;
inline constexpr size_t kImageLayer = 52;
inline constexpr size_t kPlayMode = 56;
inline constexpr size_t kCharacter = 60;
inline constexpr size_t kFontSlot = 64;
inline constexpr size_t kColour = 68;
inline constexpr size_t kPattern = 72;
inline constexpr size_t kFrameIndex = 76;
inline constexpr size_t kTag = 80;
inline constexpr size_t kTextOffset = 84;
inline constexpr size_t kId = 92;
inline constexpr size_t kScripted = 96;
inline constexpr size_t kTextMode = 100;
inline constexpr size_t kShadowColour = 104;
inline constexpr size_t kOutlineColour = 108;
inline constexpr size_t kFramesOffset = 112;
inline constexpr size_t kFramesSize = 116;
}  // namespace sprite_field

// Where the writer put one sprite's text or frame list.
struct LayerOffsetRecord {
  uint8_t written = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
};
inline LayerOffsetRecord LayerOffsetRecordInit() {
  return {};
}

struct SpriteStored {
  SpriteRecord record;
  std::optional<std::string> text;
  std::optional<std::vector<SpriteFrame>> frames;
};

// One layer record that passed its checks.
struct GraphicLayerStored {
  int32_t number = 0;
  GraphicLayerRecord record;
  std::optional<std::string> colour_name;
  std::optional<std::string> mask_name;
  std::vector<SpriteStored> sprites;
};

// Appends the layer's records; false when nothing was written.
bool GraphicLayerWrite(SaveFileBuilder& out, GraphicLayer& layer);
// Checks the records at `offset`, all inside [section_start, section_end); `next` is the stored
// offset of the following layer record.
bool GraphicLayerParse(const ByteReader& file, uint64_t offset, uint64_t section_start,
                       uint64_t section_end, GraphicLayerStored& out, uint64_t& next);
// Under the render lock, with the layer in its manager.
void GraphicLayerRead(GraphicLayer& layer, const GraphicLayerStored& stored);

}  // namespace tarn
