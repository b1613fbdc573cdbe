#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "graphics/text_font.h"
#include "shell/system_environment.h"

// Measures and draws any text: the tag scan must stay inside the text, never keep more bytes than
// it was given, and a fixed-pitch extent must be the cell width times half the bytes kept.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = [] {
    tarn::SystemEnvironmentInitialize(tarn::SystemEnvironmentGet(), nullptr);
    return true;
  }();
  (void)initialised;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string bare = tarn::TextTagsStrip(text);
  if (bare.size() > text.size()) abort();
  tarn::TextFont& font = *tarn::TextFontGet(0);
  tarn::FontExtent extent;
  if (tarn::TextExtentGet(font, text, extent) != !text.empty()) abort();
  if (!text.empty() && extent.cx != font.cellWidth * int32_t(bare.size()) / 2) abort();
  // Drawing is slow: only short texts, at a small size.
  if (size <= 16) {
    font.record.height = 8;
    tarn::Sprite sprite;
    sprite.textMode = int32_t(size % 5);
    tarn::TextDraw(font, sprite, text);
  }
  return 0;
}
