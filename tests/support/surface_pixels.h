#pragma once

// Surfaces written and read as pixel lists, row by row from the top.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

namespace tarn {

// A 32-bit surface of the given type; a mask plane only when a mask is given.
inline void SurfaceFill(Surface& s, int32_t w, int32_t h, const std::vector<uint32_t>& pixels,
                        const std::vector<uint32_t>& mask = {}, int32_t type = kSurfaceOpaque) {
  ASSERT_TRUE(SurfaceCreate(s, w, h, 32));
  for (int32_t i = 0; i < w * h; ++i) s.Row(s.colourPixels, i / w)[i % w] = pixels[i];
  if (!mask.empty()) {
    ASSERT_TRUE(SurfaceMaskCreate(s));
    for (int32_t i = 0; i < w * h; ++i) s.Row(s.maskPixels, i / w)[i % w] = mask[i];
  }
  s.type = type;
}

inline std::vector<uint32_t> SurfacePixels(const Surface& s) {
  std::vector<uint32_t> out;
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) out.push_back(s.Row(s.colourPixels, y)[x]);
  }
  return out;
}

}  // namespace tarn
