/*
 * Paints the program's one built-in icon in code and hands it out by number. The first lookup
 * draws it, whatever number is asked for, and later ones share that copy, so callers get a pointer
 * they must not free.
 */
#include "resources/icon_resources.h"

#include <cstddef>

namespace tarn {

namespace {

constexpr int32_t kIconSize = 32;
constexpr uint32_t kBackground = 0xFF1E3A5Fu;
constexpr uint32_t kBorder = 0xFF9CC3E6u;
constexpr uint32_t kLetter = 0xFFFFFFFFu;

// A rounded-off blue tile with a white "T".
IconResource EngineIconDraw() {
  IconResource icon{kIconSize, kIconSize, std::vector<uint32_t>(kIconSize * kIconSize, 0)};
  for (int32_t y = 0; y < kIconSize; ++y) {
    for (int32_t x = 0; x < kIconSize; ++x) {
      const bool corner = (x < 2 || x >= kIconSize - 2) && (y < 2 || y >= kIconSize - 2);
      // Each 2 by 2 corner keeps the 0 it was filled with, which is fully transparent.
      if (corner) continue;
      const bool edge = x < 2 || y < 2 || x >= kIconSize - 2 || y >= kIconSize - 2;
      const bool bar = y >= 7 && y < 11 && x >= 7 && x < kIconSize - 7;
      // Bar: rows 7 to 10, columns 7 to 24. Stem: rows 11 to 25, columns 14 to 17.
      const bool stem = y >= 11 && y < kIconSize - 6 && x >= 14 && x < 18;
      icon.pixels[size_t(y * kIconSize + x)] = edge            ? kBorder
                                               : (bar || stem) ? kLetter
                                                               : kBackground;
    }
  }
  return icon;
}

}  // namespace

const IconResource* IconResourceFind(uint16_t id) {
  static const IconResource engine = EngineIconDraw();
  return id == kEngineIconResource ? &engine : nullptr;
}

}  // namespace tarn
