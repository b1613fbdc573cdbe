#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shell/cursor_file.h"

// Any bytes as a .cur or .ani file: every decoded frame must be whole.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto frames = tarn::CursorDecode(std::span(data, size));
  if (!frames) return 0;
  if (frames->empty()) abort();
  for (const tarn::CursorImage& image : *frames) {
    if (image.width < 1 || image.height < 1) abort();
    if (image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) abort();
    if (image.hotspot_x < 0 || image.hotspot_x >= image.width) abort();
    if (image.hotspot_y < 0 || image.hotspot_y >= image.height) abort();
  }
  return 0;
}
