#pragma once

// Fonts for text drawing: what the engine asked of the system's logical fonts, text extents and
// text output into a memory bitmap. Faces are found by family name through fontconfig, with the
// Windows Japanese faces that games ask for mapped to the IPA fonts, and drawn with FreeType in
// 256 grey levels.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

inline constexpr uint8_t kFontCharSetShiftJis = 128;
inline constexpr int32_t kFontWeightBold = 600;

// The logical-font record.
struct FontRecord {
  std::string faceName;  // CP932; empty: the system's Japanese gothic face
  // Above 0: the cell height (ascent + descent) in pixels; below 0: the character (em) height;
  // 0: a default height.
  int32_t height = 0;
  int32_t width = 0;    // width of a half-width character in pixels; 0: the face's own
  int32_t weight = 0;   // from kFontWeightBold on the glyphs are emboldened
  uint8_t charSet = 0;  // Shift-JIS: a face that lacks kana gives way to a Japanese one
  // Kept as the game set them (and as "System.dat" stores them); they do not change the glyphs.
  int32_t escapement = 0;
  int32_t orientation = 0;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
};

struct FontExtent {
  int32_t cx = 0;
  int32_t cy = 0;
};

// 32-bit 0x00RRGGBB pixels, rows bottom-up, `width` pixels apart.
struct FontBitmap {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

// 8-bit grey levels, rows bottom-up, `stride` bytes apart.
struct FontGreyBitmap {
  uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  size_t stride = 0;
};

class Font {
 public:
  // Never null: a face that cannot be found falls back to whatever fontconfig offers, and with
  // no usable face at all the font measures and draws nothing.
  static std::unique_ptr<Font> Create(const FontRecord& record);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // The extent of a CP932 text: the sum of the advances by the cell height.
  FontExtent Extent(std::string_view text) const;
  // Draws the text with its cell's top-left at (x, y), each glyph blended in its grey levels
  // over what lies below. With a background the text's extent is first filled with it.
  void Draw(const FontBitmap& target, int32_t x, int32_t y, std::string_view text,
            uint32_t textPixel, std::optional<uint32_t> backgroundPixel) const;
  // The text in black over grey levels: each level becomes what Draw gives in one channel of a
  // grey bitmap.
  void DrawBlack(const FontGreyBitmap& target, int32_t x, int32_t y, std::string_view text) const;

  int32_t height() const { return height_; }
  int32_t ascent() const { return ascent_; }
  // The file of the face that draws; empty when none was found.
  const std::string& fileName() const;
  // The face (or its Japanese fallback) has a glyph for the character.
  bool Covers(char32_t character) const;

  struct Impl;

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  int32_t height_ = 0;
  int32_t ascent_ = 0;
};

// The font families that cover Japanese, as CP932 names (names without a CP932 form are left
// out), each once, sorted.
std::vector<std::string> FontFamiliesList();

}  // namespace tarn
