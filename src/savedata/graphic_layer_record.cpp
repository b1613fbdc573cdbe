/*
 * Turns a graphic layer and its sprites into save records and back. Writing reserves the layer
 * record, appends names, texts, frame lists and sprite records behind it, then patches the
 * collected offsets into the reserved place. Loading has two steps: the parse checks each range
 * and fills a GraphicLayerStored without touching a live layer, and the read applies that to a
 * layer and has no failure to report. Pointers between sprites and layer pictures travel as layer
 * numbers. Pictures travel as file names and are loaded again.
 */
#include "savedata/graphic_layer_record.h"

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/surface_load.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "savedata/save_text.h"

namespace tarn {

namespace {

namespace lf = layer_field;
namespace sf = sprite_field;

// A frame is eight 32-bit integers. The writer's list and the initialiser in SpriteParse must name
// them in the same order.
constexpr uint32_t kFrameIntegers = 8;
// Sizes below this would make a record repeat itself.
constexpr uint32_t kRecordSizeLeast = 4;

// Takes 16 bytes from `at` in the order left, top, right, bottom, which RectAt reads back.
void RectPut(GraphicLayerRecord& record, size_t at, const SurfaceRect& rect) {
  record.PutI32(at, rect.left);
  record.PutI32(at + 4, rect.top);
  record.PutI32(at + 8, rect.right);
  record.PutI32(at + 12, rect.bottom);
}

template <size_t N>
SurfaceRect RectAt(const SaveRecord<N>& record, size_t at) {
  return {record.I32(at), record.I32(at + 4), record.I32(at + 8), record.I32(at + 12)};
}

// Fills in what the layer itself knows. The offsets of the names, the sprites and the next record
// are known only once those are written, so GraphicLayerWrite adds them. Positions and
// transmittance lose their fractions here, while speeds, scales and angles stay doubles.
void LayerFieldsPut(const GraphicLayer& layer, GraphicLayerRecord& r) {
  r.Put(lf::kSize, kGraphicLayerRecordSize);
  r.PutI32(lf::kNumber, layer.number);
  r.PutI32(lf::kImageType, layer.image.type);
  r.PutI32(lf::kX, PixelTrunc(layer.x));
  r.PutI32(lf::kY, PixelTrunc(layer.y));
  r.PutU8(lf::kVisible, layer.visible);
  r.PutI32(lf::kFontSlot, layer.fontSlot);
  r.Put(lf::kTextColour, layer.textColour);
  r.PutI32(lf::kCursorX, layer.cursorX);
  r.PutI32(lf::kCursorY, layer.cursorY);
  RectPut(r, lf::kTextArea, layer.textArea);
  r.PutI32(lf::kKeyWaitIconX, layer.keyWaitIconX);
  r.PutI32(lf::kKeyWaitIconY, layer.keyWaitIconY);
  r.PutI32(lf::kKeyWaitIconMode, layer.keyWaitIconMode);
  r.PutI32(lf::kSpriteCount, layer.spriteCount);
  // A fade in progress is stored as where it ends.
  r.PutI32(lf::kTransmittance,
           PixelTrunc(layer.transmittanceSpeed != 0.0 ? layer.transmittanceTarget
                                                      : layer.transmittance));
  r.PutU8(lf::kHistoryRecorded, layer.historyRecorded);
  r.PutI32(lf::kTextMode, layer.textMode);
  r.Put(lf::kShadowColour, layer.shadowColour);
  r.Put(lf::kOutlineColour, layer.outlineColour);
  r.PutI32(lf::kMoveMode, layer.moveMode);
  r.PutF64(lf::kMoveSpeedX, layer.moveSpeedX);
  r.PutF64(lf::kMoveSpeedY, layer.moveSpeedY);
  r.PutU8(lf::kScaled, layer.scaled);
  r.PutF64(lf::kScaleX, layer.scaleX);
  r.PutF64(lf::kScaleY, layer.scaleY);
  r.PutI32(lf::kScaleCentreX, layer.scaleCentreX);
  r.PutI32(lf::kScaleCentreY, layer.scaleCentreY);
  r.PutU8(lf::kScaleAnimating, layer.scaleAnimating);
  r.PutF64(lf::kScaleSpeedX, layer.scaleSpeedX);
  r.PutF64(lf::kScaleSpeedY, layer.scaleSpeedY);
  r.PutF64(lf::kScaleTargetX, layer.scaleTargetX);
  r.PutF64(lf::kScaleTargetY, layer.scaleTargetY);
  r.PutF64(lf::kAngle, layer.angle);
  r.PutI32(lf::kRotateCentreX, layer.rotateCentreX);
  r.PutI32(lf::kRotateCentreY, layer.rotateCentreY);
  r.PutI32(lf::kRotateMode, layer.rotateMode);
  r.PutF64(lf::kRotateSpeed, layer.rotateSpeed);
  r.PutI32(lf::kRotateTarget, layer.rotateTarget);
  r.PutI32(lf::kOriginX, layer.originX);
  r.PutI32(lf::kOriginY, layer.originY);
}

// The number of the first layer whose picture the sprite shows, or -1.
int32_t ImageLayerOf(const GraphicLayer& layer, const Sprite& sprite) {
  // A surface pointer means nothing in a file, so the picture is found by comparing its address
  // with that of each layer's image. SpriteRestore turns the number back into a pointer.
  if (layer.manager == nullptr || sprite.surface == nullptr) return -1;
  for (const GraphicLayer* other = layer.manager->first; other != nullptr; other = other->next) {
    if (&other->image == sprite.surface) return other->number;
  }
  return -1;
}

SpriteRecord SpriteFieldsPut(const GraphicLayer& layer, const Sprite* sprite,
                             LayerOffsetRecord text, LayerOffsetRecord frames) {
  SpriteRecord r;
  r.Put(sf::kSize, kSpriteRecordSize);
  // An empty slot still gets a record that holds its size, since the parse steps from record to
  // record by that field.
  if (sprite == nullptr) return r;
  r.PutI32(sf::kKind, sprite->kind);
  r.PutU8(sf::kVisible, sprite->visible);
  r.PutI32(sf::kX, sprite->x);
  r.PutI32(sf::kY, sprite->y);
  r.PutI32(sf::kWidth, sprite->width);
  r.PutI32(sf::kHeight, sprite->height);
  r.PutI32(sf::kSource, sprite->source.left);
  r.PutI32(sf::kSource + 4, sprite->source.top);
  r.PutI32(sf::kSource + 8, sprite->source.right);
  r.PutI32(sf::kSource + 12, sprite->source.bottom);
  r.PutI32(sf::kFrameTimeLeft, sprite->frameTimeLeft);
  r.PutI32(sf::kImageLayer, ImageLayerOf(layer, *sprite));
  r.PutI32(sf::kPlayMode, sprite->playMode);
  r.PutU8(sf::kCharacter, uint8_t(sprite->character[0]));
  r.PutU8(sf::kCharacter + 1, uint8_t(sprite->character[1]));
  r.PutI32(sf::kFontSlot, sprite->fontSlot);
  r.Put(sf::kColour, sprite->colour);
  r.PutI32(sf::kPattern, sprite->pattern);
  r.PutI32(sf::kFrameIndex, sprite->frameIndex);
  r.PutI32(sf::kTag, sprite->tag);
  // The offset is put only for a text that was written, because the reader takes offset 0 for no
  // text. The frame list below follows the same rule.
  if (text.written) r.Put(sf::kTextOffset, text.offset);
  r.PutI32(sf::kId, sprite->id);
  r.PutU8(sf::kScripted, sprite->scripted);
  r.PutI32(sf::kTextMode, sprite->textMode);
  r.Put(sf::kShadowColour, sprite->shadowColour);
  r.Put(sf::kOutlineColour, sprite->outlineColour);
  if (frames.written) {
    r.Put(sf::kFramesOffset, frames.offset);
    r.Put(sf::kFramesSize, frames.size);
  }
  return r;
}

// A name or text the record points at: none when the offset is 0.
bool NamedText(const ByteReader& file, uint64_t start, uint64_t end, uint32_t offset,
               uint32_t length, std::optional<std::string>& text) {
  // A length without an offset is a damaged record, not a missing name. The next line tests the
  // offset against the end before subtracting, so the difference cannot wrap: in a section ending
  // at 5000, offset 4990 with length 20 fails because only 10 bytes are left.
  if (offset == 0) return length == 0;
  if (offset < start || offset > end || length > end - offset) return false;
  text = SaveTextAt(file, offset, length);
  return text.has_value();
}

// Reads one sprite record at `at`, which the caller has checked to be no greater than `end`, as
// the subtraction below would wrap otherwise. `size` hands back the record's own stored size, by
// which the caller finds the next one. On false the sprite may be half filled and must be dropped.
bool SpriteParse(const ByteReader& file, uint64_t at, uint64_t start, uint64_t end,
                 SpriteStored& sprite, uint64_t& size) {
  if (end - at < kRecordSizeLeast) return false;
  size = *file.U32(at);
  if (size < kRecordSizeLeast || size > end - at) return false;
  sprite.record.Load(*file.Bytes(at, size));
  const SpriteRecord& r = sprite.record;
  if (const uint32_t text = r.U32(sf::kTextOffset); text != 0) {
    // The text has no stored length: its NUL lies inside the section.
    if (!NamedText(file, start, end, text, uint32_t(end - text), sprite.text)) return false;
  }
  const uint32_t frames = r.U32(sf::kFramesOffset);
  const uint32_t frames_size = r.U32(sf::kFramesSize);
  if (frames != 0 && frames_size > 0) {
    // The list must be a whole number of frames and lie inside the section, because the loop below
    // uses each integer it reads without testing for a failed read.
    if (frames_size % kSpriteFrameFileSize != 0 || frames < start || frames > end ||
        frames_size > end - frames) {
      return false;
    }
    auto& list = sprite.frames.emplace();
    // The sum is made in 64 bits, so a list near the top of the 32-bit range cannot wrap and end
    // the loop early.
    for (uint64_t f = frames; f < uint64_t(frames) + frames_size; f += kSpriteFrameFileSize) {
      int32_t v[kFrameIntegers];
      for (uint32_t i = 0; i < kFrameIntegers; ++i) v[i] = *file.I32(f + 4 * i);
      list.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]});
    }
  }
  return true;
}

// A sprite may show a layer whose own record comes later in the file. Such a layer is made here,
// and reading its record later finds it by number and fills it. Null when the creation fails.
GraphicLayer* LayerFindOrCreate(GraphicLayerManager& manager, int32_t number) {
  GraphicLayer* layer = GraphicLayerFind(manager, number);
  return layer != nullptr ? layer : GraphicLayerCreate(manager, number);
}

// Pictures are loaded again only when the layer does not already show them untransformed.
void PictureRestore(GraphicLayer& layer, const GraphicLayerStored& stored) {
  // Without a stored colour name the layer keeps the picture it has.
  if (!stored.colour_name) return;
  const GraphicLayerRecord& r = stored.record;
  // This compares the stored values with the live layer's own movement, scale and angle, so it has
  // to run before LayerFieldsRead overwrites them.
  const bool same = layer.image.colourFileName == *stored.colour_name &&
                    (!stored.mask_name || layer.image.maskFileName == *stored.mask_name) &&
                    layer.moveMode == 0 && r.I32(lf::kMoveMode) == 0 && !layer.scaled &&
                    !r.U8(lf::kScaled) && layer.angle == 0.0 && r.F64(lf::kAngle) == 0.0;
  if (same) return;
  if (stored.mask_name) {
    GraphicLayerImageMaskLoad(layer, *stored.colour_name, *stored.mask_name);
  } else {
    // GraphicLayerRead's caller already holds this lock. It is recursive, so taking it again here
    // does not block.
    RecursiveLockGuard guard(RenderLockGet());
    SurfaceLoad(layer.image, *stored.colour_name);
    GraphicLayerImageChanged(layer);
  }
}

// The counterpart of LayerFieldsPut. The number is not copied, since the layer was found by it,
// and neither is the sprite count, since the sprites are added one by one afterwards. A field
// added to one of the two functions needs its line in the other.
void LayerFieldsRead(GraphicLayer& layer, const GraphicLayerRecord& r) {
  layer.image.type = r.I32(lf::kImageType);
  layer.x = r.I32(lf::kX);
  layer.y = r.I32(lf::kY);
  layer.originX = r.I32(lf::kOriginX);
  layer.originY = r.I32(lf::kOriginY);
  layer.visible = r.U8(lf::kVisible);
  layer.fontSlot = r.I32(lf::kFontSlot);
  layer.textColour = r.U32(lf::kTextColour);
  layer.textMode = r.I32(lf::kTextMode);
  layer.shadowColour = r.U32(lf::kShadowColour);
  layer.outlineColour = r.U32(lf::kOutlineColour);
  layer.cursorX = r.I32(lf::kCursorX);
  layer.cursorY = r.I32(lf::kCursorY);
  layer.textArea = RectAt(r, lf::kTextArea);
  layer.keyWaitIconX = r.I32(lf::kKeyWaitIconX);
  layer.keyWaitIconY = r.I32(lf::kKeyWaitIconY);
  layer.keyWaitIconMode = r.I32(lf::kKeyWaitIconMode);
  layer.transmittance = r.I32(lf::kTransmittance);
  // The record holds a running fade only as its end value, so there is nothing left to animate. A
  // layer saved at 100 on its way to 255 comes back at 255 and stands still.
  layer.transmittanceSpeed = 0.0;
  layer.transmittanceTarget = 0.0;
  layer.moveMode = r.I32(lf::kMoveMode);
  layer.moveSpeedX = r.F64(lf::kMoveSpeedX);
  layer.moveSpeedY = r.F64(lf::kMoveSpeedY);
  layer.historyRecorded = r.U8(lf::kHistoryRecorded);
  layer.scaled = r.U8(lf::kScaled);
  layer.scaleX = r.F64(lf::kScaleX);
  layer.scaleY = r.F64(lf::kScaleY);
  layer.scaleCentreX = r.I32(lf::kScaleCentreX);
  layer.scaleCentreY = r.I32(lf::kScaleCentreY);
  layer.scaleAnimating = r.U8(lf::kScaleAnimating);
  layer.scaleSpeedX = r.F64(lf::kScaleSpeedX);
  layer.scaleSpeedY = r.F64(lf::kScaleSpeedY);
  layer.scaleTargetX = r.F64(lf::kScaleTargetX);
  layer.scaleTargetY = r.F64(lf::kScaleTargetY);
  layer.angle = r.F64(lf::kAngle);
  layer.rotateCentreX = r.I32(lf::kRotateCentreX);
  layer.rotateCentreY = r.I32(lf::kRotateCentreY);
  layer.rotateMode = r.I32(lf::kRotateMode);
  layer.rotateSpeed = r.F64(lf::kRotateSpeed);
  layer.rotateTarget = r.I32(lf::kRotateTarget);
  // Comes last, when the cursor, text area and font fields already have their restored values.
  TextCursorRestored(layer);
}

// Rebuilds a sprite in two passes. The kind decides how its surface is made or found, then the
// stored fields are laid over the result. A kind without a case gets its fields only.
std::unique_ptr<Sprite> SpriteRestore(GraphicLayer& layer, const SpriteStored& stored) {
  const SpriteRecord& r = stored.record;
  auto sprite = std::make_unique<Sprite>();
  const int32_t kind = r.I32(sf::kKind);
  const int32_t x = r.I32(sf::kX);
  const int32_t y = r.I32(sf::kY);
  const int32_t slot = r.I32(sf::kFontSlot);
  const uint32_t colour = r.U32(sf::kColour);
  const int32_t mode = r.I32(sf::kTextMode);
  const uint32_t shadow = r.U32(sf::kShadowColour);
  const uint32_t outline = r.U32(sf::kOutlineColour);
  switch (kind) {
    case kSpriteLayerPicture:
      // -1 is a sprite that showed no layer's picture: it comes back without one.
      if (const int32_t number = r.I32(sf::kImageLayer); number != -1 && layer.manager != nullptr) {
        GraphicLayer* shown = LayerFindOrCreate(*layer.manager, number);
        if (shown != nullptr) sprite->surface = &shown->image;
      }
      break;
    case kSpriteRenderedText:
      if (stored.text) {
        TextSpriteStringSet(*sprite, stored.text->c_str(), x, y, slot, colour, mode, shadow,
                            outline);
      } else {
        // Without a stored string the sprite is a single character of one or two bytes. The third
        // byte ends the string when both are used.
        const char character[3] = {char(r.U8(sf::kCharacter)), char(r.U8(sf::kCharacter + 1)), 0};
        TextSpriteCharSet(*sprite, character, x, y, slot, colour, mode, shadow, outline);
      }
      break;
    case kSpriteOriginalGlyph:
      SpriteOriginalFontBind(*sprite, slot, x, y, colour, mode, shadow, outline);
      break;
    case kSpriteGraphicGlyph:
      SpriteGraphicFontBind(*sprite, slot, x, y);
      break;
    default:
      break;
  }
  // Set after the switch on purpose: the stored values must win over whatever the font and text
  // functions above chose for position, size or source.
  sprite->kind = kind;
  sprite->visible = r.U8(sf::kVisible);
  sprite->x = x;
  sprite->y = y;
  sprite->width = r.I32(sf::kWidth);
  sprite->height = r.I32(sf::kHeight);
  sprite->source = RectAt(r, sf::kSource);
  sprite->frameTimeLeft = r.I32(sf::kFrameTimeLeft);
  sprite->playMode = r.I32(sf::kPlayMode);
  sprite->character = {char(r.U8(sf::kCharacter)), char(r.U8(sf::kCharacter + 1))};
  sprite->fontSlot = slot;
  sprite->colour = colour;
  sprite->textMode = mode;
  sprite->shadowColour = shadow;
  sprite->outlineColour = outline;
  sprite->pattern = r.I32(sf::kPattern);
  sprite->frameIndex = r.I32(sf::kFrameIndex);
  sprite->tag = r.I32(sf::kTag);
  sprite->id = r.I32(sf::kId);
  sprite->scripted = r.U8(sf::kScripted);
  if (stored.frames) {
    // The frame list is kept only by a sprite that has a surface. One whose picture could not be
    // found ends up with an empty list.
    sprite->frames.clear();
    if (sprite->surface != nullptr) sprite->frames = *stored.frames;
  }
  return sprite;
}

}  // namespace

// Lays the parts out as layer record, names, texts, frame lists, sprite records. The caller holds
// the render lock through all of it, so the layer cannot change between the passes.
bool GraphicLayerWrite(SaveFileBuilder& out, GraphicLayer& layer) {
  const uint64_t at = out.Position();
  // Holds the place of the layer record, whose offsets are known only at the end. PutBytes fills
  // it in last.
  out.Zeros(kGraphicLayerRecordSize);
  GraphicLayerRecord record;
  LayerFieldsPut(layer, record);
  if (!layer.image.colourFileName.empty()) {
    // The offset has to be taken before Text appends the name, or it would point behind it.
    record.Put(lf::kColourNameOffset, out.Offset());
    record.Put(lf::kColourNameLength, out.Text(layer.image.colourFileName));
  }
  if (!layer.image.maskFileName.empty()) {
    record.Put(lf::kMaskNameOffset, out.Offset());
    record.Put(lf::kMaskNameLength, out.Text(layer.image.maskFileName));
  }
  const int32_t count = std::min(layer.spriteCount, kGraphicLayerSpriteLimit);
  // Texts and frame lists vary in length, so they are written ahead of the sprite records and only
  // their places are remembered. The sprite records then follow one another without gaps, as the
  // parse expects.
  std::vector<LayerOffsetRecord> texts(count, LayerOffsetRecordInit());
  std::vector<LayerOffsetRecord> frames(count, LayerOffsetRecordInit());
  for (int32_t i = 0; i < count; ++i) {
    const Sprite* sprite = layer.sprites[i].get();
    if (sprite == nullptr || sprite->text.empty()) continue;
    const uint32_t offset = out.Offset();
    texts[i] = {1, offset, out.Text(sprite->text)};
  }
  for (int32_t i = 0; i < count; ++i) {
    const Sprite* sprite = layer.sprites[i].get();
    if (sprite == nullptr || sprite->frames.empty()) continue;
    frames[i] = {1, out.Offset(), uint32_t(sprite->frames.size() * kSpriteFrameFileSize)};
    for (const SpriteFrame& f : sprite->frames) {
      for (int32_t v :
           {f.x, f.y, f.width, f.height, f.duration, f.newPlayMode, f.reserved, f.control}) {
        out.I32(v);
      }
    }
  }
  record.Put(lf::kSpriteOffset, out.Offset());
  for (int32_t i = 0; i < count; ++i) {
    out.Bytes(SpriteFieldsPut(layer, layer.sprites[i].get(), texts[i], frames[i]).bytes);
  }
  // The end of this layer is where the next one starts. For the last layer it names whatever
  // follows the list.
  record.Put(lf::kNext, out.Offset());
  out.PutBytes(at, record.bytes);
  return true;
}

// Checks and copies one layer record with all it points at. `offset` must already lie inside the
// section. On false `out` may hold some of the sprites and is to be thrown away.
bool GraphicLayerParse(const ByteReader& file, uint64_t offset, uint64_t section_start,
                       uint64_t section_end, GraphicLayerStored& out, uint64_t& next) {
  const uint64_t start = section_start, end = section_end;
  if (end - offset < kRecordSizeLeast) return false;
  const uint32_t size = *file.U32(offset);
  if (size < kRecordSizeLeast || size > end - offset) return false;
  // The stored size may differ from 280: of a 300-byte record the first 280 bytes are loaded, of a
  // 200-byte one just 200.
  out.record.Load(*file.Bytes(offset, std::min(size, kGraphicLayerRecordSize)));
  const GraphicLayerRecord& r = out.record;
  out.number = r.I32(lf::kNumber);
  next = r.U32(lf::kNext);
  if (!NamedText(file, start, end, r.U32(lf::kColourNameOffset), r.U32(lf::kColourNameLength),
                 out.colour_name) ||
      !NamedText(file, start, end, r.U32(lf::kMaskNameOffset), r.U32(lf::kMaskNameLength),
                 out.mask_name)) {
    return false;
  }
  // At most one record per slot, each inside the section.
  const uint32_t count = r.U32(lf::kSpriteCount);
  // The count is read unsigned, so a negative one fails here too: -1 reads as 4294967295.
  if (count > uint32_t(kGraphicLayerSpriteLimit)) return false;
  uint64_t at = r.U32(lf::kSpriteOffset);
  for (uint32_t i = 0; i < count; ++i) {
    // Also guards the subtraction at the top of SpriteParse, as the first offset comes straight
    // from the file.
    if (at < start || at > end) return false;
    SpriteStored sprite;
    uint64_t sprite_size = 0;
    if (!SpriteParse(file, at, start, end, sprite, sprite_size)) return false;
    out.sprites.push_back(std::move(sprite));
    // Steps by the size the record states, not by 120.
    at += sprite_size;
  }
  return true;
}

// The order matters: the picture is compared with the layer's old state, the fields then overwrite
// that state and anything the loading changed, and the old sprites go before the stored ones are
// added in file order.
void GraphicLayerRead(GraphicLayer& layer, const GraphicLayerStored& stored) {
  PictureRestore(layer, stored);
  LayerFieldsRead(layer, stored.record);
  SpritesClear(layer);
  for (const SpriteStored& sprite : stored.sprites) {
    // Engine pictures (input areas, choices, history, particles) belong to their owners.
    if (sprite.record.I32(sf::kKind) == kSpriteEnginePicture) continue;
    std::unique_ptr<Sprite> restored = SpriteRestore(layer, sprite);
    SpriteAdd(layer, restored);
  }
  // Last, so that the layer is redrawn from its complete new state.
  GraphicLayerInvalidate(layer);
}

}  // namespace tarn
