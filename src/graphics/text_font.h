#pragma once

// The ten font slots, the measuring of text and the drawing of rendered-text sprites in the four
// text modes. Each drawing renders into the slot's glyph cell, supersampled four times for the
// smooth modes, and moves the result into a colour plane and a mask plane of the sprite's own.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "platform/font.h"

namespace tarn {

inline constexpr int32_t kTextFontSlotCount = 10;

// Text modes: the font effect plus one.
inline constexpr int32_t kTextModePlain = 1;
inline constexpr int32_t kTextModeSmooth = 2;
inline constexpr int32_t kTextModeShadow = 3;
inline constexpr int32_t kTextModeOutline = 4;

// The supersampling factors that occur.
inline constexpr int32_t kTextScalePlain = 1;
inline constexpr int32_t kTextScaleSmooth = 4;

// Font heights and widths beyond this draw at this size.
inline constexpr int32_t kTextFontSizeMax = 1024;

// Shadow offset and outline band from "default.ini" are kept inside this.
inline constexpr int32_t kTextThicknessMax = 64;

class TextFont {
 public:
  TextFont();   // TextFontInit
  ~TextFont();  // TextFontDestroy
  TextFont(const TextFont&) = delete;
  TextFont& operator=(const TextFont&) = delete;

  Surface cell;
  // The smooth modes' mask passes draw black on white here, one grey level a pixel, at the
  // cell's size with room after each row for the outline's widening.
  std::vector<uint8_t> greyCell;
  // The width is that of a full-width character; fonts are made with half of it.
  FontRecord record;
  // The font made for the last drawing or measuring, and the record it was made from: a font is
  // only made again when the record or the factor changed.
  std::unique_ptr<Font> font;
  FontRecord fontRecord;
  int32_t supersamplingScale = 0;
  int32_t cellWidth = 0;  // below 1: proportional
  int32_t lineHeight = 0;
  // Stands for the memory drawing context: false until the slot was first set up.
  bool memoryDc = false;
};

// The slot, or null outside 0 to 9.
TextFont* TextFontGet(int32_t slot);
// The slot, or slot 0 outside 0 to 9: text in any slot number lays out and draws.
TextFont& TextFontOrFirst(int32_t slot);

TextFont& TextFontInit(TextFont& font);
void TextFontDestroy(TextFont& font);
bool TextFontCellCreate(TextFont& font, int32_t width, int32_t height);
bool TextFontSurfaceCreate(TextFont& font);

// The text without its "@m" and "@r" tags and their parenthesised parts.
std::string TextTagsStrip(std::string_view text);
// False for an empty text.
bool TextExtentGet(TextFont& font, std::string_view text, FontExtent& size);

// A colour above 0xFFFFFF names the GlobalFlag that holds the colour; one outside GlobalFlag
// draws white.
uint32_t TextColourResolve(uint32_t colour);

// Renders the text into a new Surface of the sprite with the sprite's colours and mode. False
// (sprite unchanged) for an empty text.
bool TextDraw(TextFont& font, Sprite& sprite, std::string_view text);
// A slot number outside 0 to 9 draws with slot 0.
bool TextCharRender(int32_t slot, Sprite& sprite);
bool TextStringRender(int32_t slot, Sprite& sprite);
// Renders a rendered-text sprite again from its character or string; other kinds: nothing.
void TextSpriteRedraw(Sprite& sprite);

// The first character of the text (one byte when a lead byte has nothing after it) becomes the
// sprite's character. False, sprite unchanged, when text is null.
bool TextSpriteCharSet(Sprite& sprite, const char* text, int32_t x, int32_t y, int32_t slot,
                       uint32_t colour, int32_t textMode, uint32_t shadowColour,
                       uint32_t outlineColour);
// The sprite renders a copy of the text (a single blank for null).
bool TextSpriteStringSet(Sprite& sprite, const char* text, int32_t x, int32_t y, int32_t slot,
                         uint32_t colour, int32_t textMode, uint32_t shadowColour,
                         uint32_t outlineColour);

}  // namespace tarn
