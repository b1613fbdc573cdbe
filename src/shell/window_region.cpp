/*
 * Scans the composed frame row by row and gathers each stretch of pixels that are not key-coloured
 * into a one-row rectangle.
 */
#include "shell/window_region.h"

namespace tarn {

std::unique_ptr<WindowRegion> WindowRegionBuild(const Window& window) {
  const Surface& frame = window.composed_frame;
  if (frame.colourPixels == nullptr) return nullptr;
  constexpr uint32_t kColourBits = 0x00FFFFFF;
  const uint32_t key = frame.colourPixels[0] & kColourBits;
  auto region = std::make_unique<WindowRegion>();
  for (int32_t y = frame.height - 1; y >= 0; --y) {
    const uint32_t* row = frame.Row(frame.colourPixels, y);
    int32_t x = 0;
    while (x < frame.width) {
      while (x < frame.width && (row[x] & kColourBits) == key) ++x;
      const int32_t start = x;
      while (x < frame.width && (row[x] & kColourBits) != key) ++x;
      // Nothing is added when key pixels reach the row's end. With key colour K, the row K A A K
      // gives {1, y, 3, y + 1}.
      if (x > start) region->rects.push_back({start, y, x, y + 1});
    }
  }
  return region;
}

}  // namespace tarn
