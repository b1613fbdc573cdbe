#pragma once

// Frame records of a ".tng" animation block, cut into patterns at all-zero records.

#include <cstdint>
#include <span>
#include <vector>

namespace tarn {

// One 32-byte record of an animation block, stored as it stands in the file.
struct SpriteFrame {
  int32_t x = 0;  // control 0: left edge; 1: frame to jump to; 2: pattern to switch to
  int32_t y = 0;  // top edge, rows counted from the top
  int32_t width = 0;
  int32_t height = 0;
  int32_t duration = 0;  // milliseconds
  int32_t newPlayMode = 0;
  int32_t reserved = 0;
  int32_t control = 0;  // 0 show, 1 jump to frame x, 2 switch to pattern x
};
static_assert(sizeof(SpriteFrame) == 32);

inline constexpr size_t kSpriteFrameFileSize = 32;

struct AnimationTable {
  std::vector<SpriteFrame> records;
  int32_t recordCount = 0;
  int32_t patternCount = 0;
  std::vector<int32_t> patternStart;
  std::vector<int32_t> patternLength;
};

// Rebuilds the table from an animation block; bytes past the last whole record are ignored.
bool AnimationTableLoad(AnimationTable& table, std::span<const uint8_t> block);
void AnimationTableFree(AnimationTable& table);

}  // namespace tarn
