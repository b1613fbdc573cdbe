#pragma once

// The history ring of the interpreter state: the pages the reader has seen, glyph by glyph,
// with the voices played while each was on screen. The history subsystem fills and shows it.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarn {

inline constexpr int32_t kHistoryRingSize = 1000;

struct HistoryCharRecord {
  int32_t layer = 0;
  int32_t kind = 0;  // 3 character, 4 OriginalFont glyph, 5 GraphicFont glyph, 7 line feed
  int32_t x = 0;     // relative to the layer's text area
  int32_t y = 0;
  std::array<char, 2> character{};
  std::array<char, 2> reserved{};
  int32_t font = 0;  // font slot (kind 3) or glyph number (kinds 4 and 5)
  uint32_t colour = 0;
};
static_assert(sizeof(HistoryCharRecord) == 28);

struct HistoryEntry {
  std::vector<HistoryCharRecord> records;
  // TAB-separated voice files; nullopt: none.
  std::optional<std::string> voice_text;
};

// Entries from start up to (not including) end, wrapping; at most 999 pages.
struct HistoryRing {
  std::array<HistoryEntry, kHistoryRingSize> entries;
  int32_t start = 0;
  int32_t end = 0;
};

}  // namespace tarn
