#include "graphics/text_font.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_scale.h"
#include "platform/cp932.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kInitialHeight = 24;
constexpr int32_t kInitialScale = 2;
constexpr int32_t kInitialCellWidth = 24;
constexpr int32_t kInitialLineHeight = 24;
constexpr int32_t kCellBitDepth = 32;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kColourReferenceLimit = 0xFFFFFF;
constexpr char kTagRuby[] = "@r";
constexpr char kTagKeepTogether[] = "@m";

std::array<TextFont, kTextFontSlotCount> TextFontSlots;

// Everything a drawing resolves before it starts.
struct TextStyle {
  uint32_t colour = 0;
  uint32_t shadowColour = 0;
  uint32_t outlineColour = 0;
  int32_t mode = kTextModePlain;
  int32_t shadow = 0;   // offset in sprite pixels
  int32_t outline = 0;  // band in sprite pixels
};

TextStyle StyleOf(const Sprite& sprite) {
  const SystemEnvironment& env = SystemEnvironmentGet();
  TextStyle style;
  style.colour = TextColourResolve(sprite.colour);
  style.shadowColour = sprite.shadowColour == kColourDefault ? uint32_t(env.default_shadow_color)
                                                             : sprite.shadowColour;
  style.outlineColour = sprite.outlineColour == kColourDefault ? uint32_t(env.default_border_color)
                                                               : sprite.outlineColour;
  const int32_t mode = sprite.textMode < 1 ? env.default_font_effect : sprite.textMode;
  style.mode = mode >= kTextModePlain && mode <= kTextModeOutline ? mode : kTextModePlain;
  style.shadow = std::clamp(env.font_shadow_thickness, 0, kTextThicknessMax);
  style.outline = std::clamp(env.font_border_thickness, 0, kTextThicknessMax);
  return style;
}

bool RecordsEqual(const FontRecord& a, const FontRecord& b) {
  return a.faceName == b.faceName && a.height == b.height && a.width == b.width &&
         a.weight == b.weight && a.charSet == b.charSet;
}

// Record sizes come from scripts: they are kept where a supersampled glyph still fits a cell.
int32_t SizeClamp(int32_t size) {
  return std::clamp(size, -kTextFontSizeMax, kTextFontSizeMax);
}

// The font of the slot's record at k times its size (the record's width is halved).
Font& FontSelect(TextFont& slot, int32_t k) {
  FontRecord scaled = slot.record;
  scaled.height = k * SizeClamp(slot.record.height);
  scaled.width = k * SizeClamp(slot.record.width) / 2;
  if (slot.font == nullptr || !RecordsEqual(scaled, slot.fontRecord)) {
    slot.font = Font::Create(scaled);
    slot.fontRecord = scaled;
  }
  return *slot.font;
}

FontBitmap BitmapOf(Surface& surface) {
  return {surface.colourPixels, surface.width, surface.height};
}

void CellEnsure(TextFont& slot, int32_t width, int32_t height, bool exact) {
  const bool fits = exact ? slot.cell.width == width && slot.cell.height == height
                          : slot.cell.width >= width && slot.cell.height >= height;
  if (fits && slot.cell.colourPixels != nullptr) return;
  if (!exact) {
    width = std::max(width, slot.cell.width);
    height = std::max(height, slot.cell.height);
  }
  TextFontCellCreate(slot, width, height);
}

// Copies the top rows of the cell into a plane of the sprite's picture.
void CellCopy(const Surface& cell, Surface& picture, uint32_t* plane) {
  if (cell.colourPixels == nullptr) return;
  const int32_t rows = std::min(cell.height, picture.height);
  const int32_t columns = std::min(cell.width, picture.width);
  for (int32_t r = 0; r < rows; ++r) {
    std::memcpy(picture.Row(plane, r), cell.Row(cell.colourPixels, r), size_t(columns) * 4);
  }
}

// The grey cell at the size of the cell, all white, with room after each row for widening by
// `reach`; no pixels when the cell has none.
FontGreyBitmap GreyCellClear(TextFont& slot, int32_t reach) {
  if (slot.cell.colourPixels == nullptr || slot.cell.width <= 0 || slot.cell.height <= 0) return {};
  const size_t stride = size_t(slot.cell.width + 15) / 16 * 16 + size_t(reach + 15) / 16 * 16;
  const size_t bytes = stride * size_t(slot.cell.height);
  if (slot.greyCell.size() < bytes) slot.greyCell.resize(bytes);
  std::memset(slot.greyCell.data(), 0xFF, bytes);
  return {slot.greyCell.data(), slot.cell.width, slot.cell.height, stride};
}

// The grey cell, four times the picture's size, box-averaged into the picture's mask plane as
// a grey pixel, four target pixels a step.
void GreyShrinkIntoMask(const FontGreyBitmap& grey, Surface& picture) {
  if (grey.pixels == nullptr || picture.maskPixels == nullptr) return;
  const int32_t rows = std::min(picture.height, grey.height / 4);
  const int32_t columns = std::min(picture.width, grey.width / 4);
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi16(1);
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* in = grey.pixels + size_t(4 * r) * grey.stride;
    uint32_t* out = picture.maskPixels + size_t(r) * size_t(picture.width);
    int32_t c = 0;
    for (; c + 4 <= columns; c += 4) {
      __m128i lo = zero, hi = zero;
      for (size_t j = 0; j < 4; ++j) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + j * grey.stride));
        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(p, zero));
        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(p, zero));
      }
      // Column pairs, then pairs of pairs: the sixteen levels of each target pixel.
      const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(lo, ones), _mm_madd_epi16(hi, ones));
      const __m128i v = _mm_srli_epi32(_mm_madd_epi16(pairs, ones), 4);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + c),
                       _mm_or_si128(_mm_or_si128(v, _mm_slli_epi32(v, 8)), _mm_slli_epi32(v, 16)));
      in += 16;
    }
    for (; c < columns; ++c, in += 4) {
      uint32_t sum = 0;
      for (size_t j = 0; j < 4; ++j) {
        for (size_t i = 0; i < 4; ++i) sum += in[j * grey.stride + i];
      }
      out[c] = sum / 16 * 0x010101u;
    }
  }
}

// v[i] becomes the least of itself and ahead[i], 32 or 16 at a time. `ahead` is a later row, or
// lies later in v's own line, where each block is read before its own bytes are stored: every
// value meets the one ahead of it as it was before the pass, as one at a time would. n is a
// multiple of 16.
__attribute__((target("avx2"))) inline void MinWithAvx2(uint8_t* v, const uint8_t* ahead,
                                                        int32_t n) {
  int32_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i* at = reinterpret_cast<__m256i*>(v + i);
    _mm256_storeu_si256(
        at, _mm256_min_epu8(_mm256_loadu_si256(at),
                            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ahead + i))));
  }
  if (i < n) {
    __m128i* at = reinterpret_cast<__m128i*>(v + i);
    _mm_storeu_si128(at,
                     _mm_min_epu8(_mm_loadu_si128(at),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(ahead + i))));
  }
}

inline void MinWithSse2(uint8_t* v, const uint8_t* ahead, int32_t n) {
  for (int32_t i = 0; i < n; i += 16) {
    __m128i* at = reinterpret_cast<__m128i*>(v + i);
    _mm_storeu_si128(at,
                     _mm_min_epu8(_mm_loadu_si128(at),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(ahead + i))));
  }
}

// The spans of the passes that make each value of a line the least of itself and the `reach`
// values after it: windows doubling in place, then two overlapping windows cover the reach.
// The reach stays below 2^15.
struct WindowSpans {
  std::array<int32_t, 16> span{};
  int32_t count = 0;
};

WindowSpans WindowSpansOf(int32_t reach) {
  WindowSpans spans;
  int32_t span = 1;
  for (; span * 2 <= reach + 1; span *= 2) spans.span[size_t(spans.count++)] = span;
  if (reach + 1 - span > 0) spans.span[size_t(spans.count++)] = reach + 1 - span;
  return spans;
}

// Pass by pass over all rows, first along each row, then down the rows (the last row standing
// for those past the top): a pass reads its row well after the last pass stored it. Inlined
// into each instruction set's form with its `minWith`.
template <typename MinWith>
__attribute__((always_inline)) inline void WidenPasses(const FontGreyBitmap& grey,
                                                       const WindowSpans& spans, int32_t blocks,
                                                       MinWith minWith) {
  const int32_t h = grey.height;
  auto row = [&grey](int32_t r) { return grey.pixels + size_t(r) * grey.stride; };
  for (int32_t k = 0; k < spans.count; ++k) {
    for (int32_t r = 0; r < h; ++r) minWith(row(r), row(r) + spans.span[size_t(k)], blocks);
  }
  for (int32_t k = 0; k < spans.count; ++k) {
    for (int32_t r = 0; r < h; ++r) {
      minWith(row(r), row(std::min(r + spans.span[size_t(k)], h - 1)), blocks);
    }
  }
}

__attribute__((target("avx2"))) void WidenPassesAvx2(const FontGreyBitmap& grey,
                                                     const WindowSpans& spans, int32_t blocks) {
  WidenPasses(grey, spans, blocks, MinWithAvx2);
}

void WidenPassesSse2(const FontGreyBitmap& grey, const WindowSpans& spans, int32_t blocks) {
  WidenPasses(grey, spans, blocks, MinWithSse2);
}

// Black spreads `reach` pixels to the left of every black pixel, then `reach` pixels below it:
// in the bottom-up cell both are windows forward in memory.
void MaskWiden(const FontGreyBitmap& grey, int32_t reach) {
  if (grey.pixels == nullptr || reach <= 0) return;
  const int32_t w = grey.width;
  const int32_t h = grey.height;
  // Each row is padded with its last value, which no pass changes, for at least the reach: a
  // pass then takes whole blocks, the values past the end standing for the last one.
  const int32_t blocks = (w + 15) / 16 * 16;
  auto row = [&grey](int32_t r) { return grey.pixels + size_t(r) * grey.stride; };
  // The padding is at least 16 bytes: stores from its start and one ending at the row's end.
  for (int32_t r = 0; r < h; ++r) {
    uint8_t* v = row(r);
    const __m128i last = _mm_set1_epi8(char(v[w - 1]));
    for (size_t i = size_t(w); i + 16 <= grey.stride; i += 16) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(v + i), last);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(v + grey.stride - 16), last);
  }
  static const auto passes = __builtin_cpu_supports("avx2") ? WidenPassesAvx2 : WidenPassesSse2;
  passes(grey, WindowSpansOf(reach), blocks);
}

// The text over the cell as it stands: each drawing first fills the whole cell with the
// background its text needs.
void CellDraw(TextFont& slot, const Font& font, int32_t x, int32_t y, std::string_view text,
              uint32_t colour) {
  font.Draw(BitmapOf(slot.cell), x, y, text, PixelOfColour(colour), std::nullopt);
}

void PlainDraw(TextFont& slot, const Font& font, Surface& picture, std::string_view text) {
  SurfaceFill(slot.cell, kWhite);
  CellDraw(slot, font, 0, 0, text, kBlack);
  CellCopy(slot.cell, picture, picture.maskPixels);
}

// The mask passes draw black on white into the grey cell.
void SmoothDraw(TextFont& slot, const Font& font, Surface& picture, std::string_view text) {
  const FontGreyBitmap grey = GreyCellClear(slot, 0);
  font.DrawBlack(grey, 0, 0, text);
  GreyShrinkIntoMask(grey, picture);
}

void ShadowDraw(TextFont& slot, const Font& font, Surface& picture, std::string_view text,
                const TextStyle& style) {
  const int32_t offset = kTextScaleSmooth * style.shadow;
  SurfaceFill(slot.cell, style.shadowColour);
  CellDraw(slot, font, 0, 0, text, style.colour);
  SurfaceShrink4(picture, slot.cell);
  const FontGreyBitmap grey = GreyCellClear(slot, 0);
  font.DrawBlack(grey, offset, offset, text);
  font.DrawBlack(grey, 0, 0, text);
  GreyShrinkIntoMask(grey, picture);
}

void OutlineDraw(TextFont& slot, const Font& font, Surface& picture, std::string_view text,
                 const TextStyle& style) {
  const int32_t band = kTextScaleSmooth * style.outline;
  SurfaceFill(slot.cell, style.outlineColour);
  CellDraw(slot, font, band / 2, band / 2, text, style.colour);
  SurfaceShrink4(picture, slot.cell);
  const FontGreyBitmap grey = GreyCellClear(slot, band);
  font.DrawBlack(grey, band, 0, text);
  MaskWiden(grey, band);
  GreyShrinkIntoMask(grey, picture);
}

int32_t RoundUp4(int32_t v) {
  return (v + 3) / 4 * 4;
}

// The sprite's size for the text's extent at the drawing's factor.
FontExtent SpriteSize(const TextStyle& style, FontExtent extent) {
  switch (style.mode) {
    case kTextModeSmooth:
      return {extent.cx / 4, extent.cy / 4};
    case kTextModeShadow:
      return {extent.cx / 4 + style.shadow, extent.cy / 4 + style.shadow};
    case kTextModeOutline:
      return {RoundUp4(extent.cx) / 4 + style.outline, RoundUp4(extent.cy) / 4 + style.outline};
    default:
      return extent;
  }
}

// A new picture of the size: the colour plane in the text colour, the mask all transparent.
std::unique_ptr<Surface> PictureCreate(FontExtent size, uint32_t colour) {
  auto picture = std::make_unique<Surface>();
  if (!SurfaceMemoryCreate(*picture, size.cx, size.cy, kCellBitDepth) ||
      !SurfaceMaskCreate(*picture)) {
    return nullptr;
  }
  picture->type = kSurfaceMasked;
  SurfaceFill(*picture, colour);
  SurfaceMaskClear(*picture);
  return picture;
}

void SpritePictureSet(Sprite& sprite, std::unique_ptr<Surface> picture, FontExtent size) {
  sprite.ownedSurface = std::move(picture);
  sprite.surface = sprite.ownedSurface.get();
  sprite.width = sprite.surface != nullptr ? size.cx : 0;
  sprite.height = sprite.surface != nullptr ? size.cy : 0;
  sprite.source = {0, 0, sprite.width, sprite.height};
}

std::string_view UpToNul(const char* text, size_t capacity) {
  size_t length = 0;
  while (length < capacity && text[length] != '\0') ++length;
  return {text, length};
}

}  // namespace

TextFont::TextFont() {
  TextFontInit(*this);
}

TextFont::~TextFont() {
  TextFontDestroy(*this);
}

TextFont* TextFontGet(int32_t slot) {
  if (slot < 0 || slot >= kTextFontSlotCount) return nullptr;
  return &TextFontSlots[size_t(slot)];
}

TextFont& TextFontOrFirst(int32_t slot) {
  TextFont* font = TextFontGet(slot);
  return font != nullptr ? *font : TextFontSlots[0];
}

TextFont& TextFontInit(TextFont& font) {
  SurfaceRelease(font.cell);
  font.greyCell = {};
  font.record = {};
  font.record.height = kInitialHeight;
  font.record.charSet = kFontCharSetShiftJis;
  font.font.reset();
  font.fontRecord = {};
  font.supersamplingScale = kInitialScale;
  font.cellWidth = kInitialCellWidth;
  font.lineHeight = kInitialLineHeight;
  font.memoryDc = false;
  return font;
}

void TextFontDestroy(TextFont& font) {
  font.memoryDc = false;
  font.font.reset();
  SurfaceRelease(font.cell);
  font.greyCell = {};
}

bool TextFontCellCreate(TextFont& font, int32_t width, int32_t height) {
  font.memoryDc = false;
  SurfaceCreate(font.cell, width, height, kCellBitDepth);
  // The drawing context exists even when the cell could not be made: the next drawing makes
  // the cell it needs.
  font.memoryDc = true;
  return true;
}

bool TextFontSurfaceCreate(TextFont& font) {
  const int32_t height = font.supersamplingScale * SizeClamp(font.record.height);
  return TextFontCellCreate(font, font.record.width != 0 ? height : 0, height);
}

std::string TextTagsStrip(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(kTagRuby) || rest.starts_with(kTagKeepTogether)) {
      pos += 2;
      if (pos < text.size() && text[pos] == '(') {
        while (pos < text.size() && text[pos] != ')') pos += Cp932CharLength(text, pos);
        if (pos < text.size()) ++pos;
      }
      continue;
    }
    const size_t length = Cp932CharLength(text, pos);
    out.append(text.substr(pos, length));
    pos += length;
  }
  return out;
}

bool TextExtentGet(TextFont& font, std::string_view text, FontExtent& size) {
  if (!font.memoryDc) TextFontSurfaceCreate(font);
  if (text.empty()) return false;
  const std::string bare = TextTagsStrip(text);
  if (font.cellWidth >= 1) {
    size = {int32_t(int64_t(font.cellWidth) * int64_t(bare.size()) / 2), font.lineHeight};
    return true;
  }
  size = FontSelect(font, kTextScalePlain).Extent(bare);
  return true;
}

uint32_t TextColourResolve(uint32_t colour) {
  if (colour <= kColourReferenceLimit) return colour;
  const uint32_t index = colour & kColourReferenceLimit;
  if (index >= uint32_t(kGlobalFlagCount)) return kWhite;
  return uint32_t(SystemEnvironmentGet().GlobalFlag[index]);
}

bool TextDraw(TextFont& font, Sprite& sprite, std::string_view text) {
  if (text.empty()) return false;
  if (!font.memoryDc) TextFontSurfaceCreate(font);
  const TextStyle style = StyleOf(sprite);
  const int32_t k = style.mode == kTextModePlain ? kTextScalePlain : kTextScaleSmooth;
  font.supersamplingScale = k;
  const Font& face = FontSelect(font, k);
  const FontExtent extent = face.Extent(text);
  const FontExtent size = SpriteSize(style, extent);
  if (k == kTextScalePlain) {
    CellEnsure(font, extent.cx, extent.cy, false);
  } else {
    CellEnsure(font, k * size.cx, k * size.cy, true);
  }
  std::unique_ptr<Surface> picture = PictureCreate(size, style.colour);
  if (picture != nullptr) {
    switch (style.mode) {
      case kTextModeSmooth:
        SmoothDraw(font, face, *picture, text);
        break;
      case kTextModeShadow:
        ShadowDraw(font, face, *picture, text, style);
        break;
      case kTextModeOutline:
        OutlineDraw(font, face, *picture, text, style);
        break;
      default:
        PlainDraw(font, face, *picture, text);
        break;
    }
  }
  SpritePictureSet(sprite, std::move(picture), size);
  return true;
}

bool TextCharRender(int32_t slot, Sprite& sprite) {
  TextDraw(TextFontOrFirst(slot), sprite,
           UpToNul(sprite.character.data(), sprite.character.size()));
  return true;
}

bool TextStringRender(int32_t slot, Sprite& sprite) {
  TextDraw(TextFontOrFirst(slot), sprite, sprite.text);
  return true;
}

void TextSpriteRedraw(Sprite& sprite) {
  if (sprite.kind != kSpriteRenderedText) return;
  if (sprite.text.empty()) {
    TextCharRender(sprite.fontSlot, sprite);
  } else {
    TextStringRender(sprite.fontSlot, sprite);
  }
}

namespace {

void TextFieldsSet(Sprite& sprite, int32_t x, int32_t y, int32_t slot, uint32_t colour,
                   int32_t textMode, uint32_t shadowColour, uint32_t outlineColour) {
  sprite.x = x;
  sprite.y = y;
  sprite.fontSlot = slot;
  sprite.colour = colour;
  sprite.textMode = textMode;
  sprite.shadowColour = shadowColour;
  sprite.outlineColour = outlineColour;
}

}  // namespace

bool TextSpriteCharSet(Sprite& sprite, const char* text, int32_t x, int32_t y, int32_t slot,
                       uint32_t colour, int32_t textMode, uint32_t shadowColour,
                       uint32_t outlineColour) {
  if (text == nullptr) return false;
  const size_t length = Cp932CharLength(text);
  sprite.character = {text[0], length == 2 ? text[1] : '\0'};
  TextFieldsSet(sprite, x, y, slot, colour, textMode, shadowColour, outlineColour);
  TextCharRender(slot, sprite);
  sprite.kind = kSpriteRenderedText;
  return true;
}

bool TextSpriteStringSet(Sprite& sprite, const char* text, int32_t x, int32_t y, int32_t slot,
                         uint32_t colour, int32_t textMode, uint32_t shadowColour,
                         uint32_t outlineColour) {
  sprite.text = text != nullptr ? text : " ";
  TextFieldsSet(sprite, x, y, slot, colour, textMode, shadowColour, outlineColour);
  TextStringRender(slot, sprite);
  sprite.kind = kSpriteRenderedText;
  return true;
}

}  // namespace tarn
