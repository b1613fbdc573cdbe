#pragma once

// The icons built into the program, by resource number.

#include <cstdint>
#include <vector>

namespace tarn {

// The engine's own icon.
inline constexpr uint16_t kEngineIconResource = 216;

struct IconResource {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, rows from the top
};

// Null for a number the program holds no icon for.
const IconResource* IconResourceFind(uint16_t id);

}  // namespace tarn
