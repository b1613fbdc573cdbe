#include "graphics/animation_table.h"

#include "shell/byte_reader.h"

namespace tarn {

namespace {

bool SpriteFrameIsEnd(const SpriteFrame& f) {
  return f.x == 0 && f.y == 0 && f.width == 0 && f.height == 0 && f.duration == 0 &&
         f.newPlayMode == 0 && f.reserved == 0 && f.control == 0;
}

// The caller has checked that the whole record lies inside the block.
SpriteFrame SpriteFrameRead(const ByteReader& block, size_t offset) {
  SpriteFrame f;
  f.x = block.I32(offset).value_or(0);
  f.y = block.I32(offset + 4).value_or(0);
  f.width = block.I32(offset + 8).value_or(0);
  f.height = block.I32(offset + 12).value_or(0);
  f.duration = block.I32(offset + 16).value_or(0);
  f.newPlayMode = block.I32(offset + 20).value_or(0);
  f.reserved = block.I32(offset + 24).value_or(0);
  f.control = block.I32(offset + 28).value_or(0);
  return f;
}

}  // namespace

bool AnimationTableLoad(AnimationTable& table, std::span<const uint8_t> block) {
  AnimationTableFree(table);
  const size_t count = block.size() / kSpriteFrameFileSize;
  const ByteReader reader(block);
  table.records.reserve(count);
  int32_t ends = 0;
  for (size_t i = 0; i < count; ++i) {
    table.records.push_back(SpriteFrameRead(reader, i * kSpriteFrameFileSize));
    ends += SpriteFrameIsEnd(table.records.back()) ? 1 : 0;
  }
  table.recordCount = static_cast<int32_t>(count);
  table.patternCount = ends + (count > 0 && !SpriteFrameIsEnd(table.records.back()) ? 1 : 0);

  // A leading or doubled end record counts as a pattern of its own: it gets length 0 at its own
  // index, so every promised pattern lies within the records.
  table.patternStart.assign(table.patternCount, 0);
  table.patternLength.assign(table.patternCount, 0);
  int32_t index = 0;
  for (int32_t p = 0; p < table.patternCount && index < table.recordCount; ++p) {
    const int32_t start = index;
    while (index < table.recordCount && !SpriteFrameIsEnd(table.records[index])) ++index;
    table.patternStart[p] = start;
    table.patternLength[p] = index - start;
    if (index < table.recordCount) ++index;  // the end record
  }
  return true;
}

void AnimationTableFree(AnimationTable& table) {
  table.records.clear();
  table.patternStart.clear();
  table.patternLength.clear();
  table.recordCount = 0;
  table.patternCount = 0;
}

}  // namespace tarn
