#pragma once

// Builds .cur and .ani files for tests: cursors of RGBA pixels stored as 32-bit or 1-bit
// bitmaps with their AND mask.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct CursorPicture {
  int width = 0;
  int height = 0;
  int hotspot_x = 0;
  int hotspot_y = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
};

// A 32-bit cursor; its AND mask is set where alpha is 0.
std::vector<uint8_t> CurBuild32(const CursorPicture& picture);
// A 1-bit cursor with a black and white palette: pixels with alpha 0 are transparent, others
// black (0xFF000000) or white.
std::vector<uint8_t> CurBuild1(const CursorPicture& picture);
// An animated cursor of .cur frames; steps name frames, rates are jiffies (1/60 s) per step.
std::vector<uint8_t> AniBuild(const std::vector<std::vector<uint8_t>>& frames,
                              const std::vector<uint32_t>& steps,
                              const std::vector<uint32_t>& rates);

}  // namespace tarn
