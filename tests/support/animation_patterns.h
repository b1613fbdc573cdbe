/*
 * Flattens lists of frames into one run of records on a newly created 32-bit surface, with a start
 * index and a length for each pattern.
 */
#pragma once

// A surface whose animation table holds the given patterns of frame records.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "graphics/surface.h"

namespace tarn {

inline void PatternsSet(Surface& surface, const std::vector<std::vector<SpriteFrame>>& patterns,
                        int32_t width = 100, int32_t height = 8) {
  // A failed assertion returns from this function only; the caller runs on.
  ASSERT_TRUE(SurfaceCreate(surface, width, height, 32));
  AnimationTable& t = surface.animation;
  t = AnimationTable{};
  for (const auto& p : patterns) {
    // The start is the record count so far: lengths 2, 0 and 3 give starts 0, 2 and 2.
    t.patternStart.push_back(static_cast<int32_t>(t.records.size()));
    t.patternLength.push_back(static_cast<int32_t>(p.size()));
    t.records.insert(t.records.end(), p.begin(), p.end());
  }
  t.recordCount = static_cast<int32_t>(t.records.size());
  t.patternCount = static_cast<int32_t>(patterns.size());
}

}  // namespace tarn
