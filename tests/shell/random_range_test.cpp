/*
 * Checks the 15-bit generator against known values and the range draw built on it. Both share one
 * seeded state, so the tests that need exact numbers set the seed first.
 */
#include "shell/random_range.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>

namespace tarn {
namespace {

TEST(RandomRangeTest, GeneratorIsTheFifteenBitSequence) {
  RandomSeedSet(1);
  EXPECT_EQ(Random15Get(), 41);
  EXPECT_EQ(Random15Get(), 18467);
  EXPECT_EQ(Random15Get(), 6334);
  // The range draw composes two values, high first: (41 * 65536 + 18467) % 100.
  RandomSeedSet(1);
  // 41 * 65536 + 18467 is 2705443, which leaves 43 modulo 100.
  EXPECT_EQ(RandomRangeGet(0, 99), 43);
}

TEST(RandomRangeTest, StaysInsideNarrowAndWideRanges) {
  EXPECT_EQ(RandomRangeGet(5, 5), 5);
  // With the bounds reversed, the draw gives the maximum.
  EXPECT_EQ(RandomRangeGet(7, 3), 3);
  RandomSeedSet(12345);
  std::set<int32_t> seen;
  for (int i = 0; i < 2000; ++i) {
    const int32_t value = RandomRangeGet(-2, 2);
    EXPECT_GE(value, -2);
    EXPECT_LE(value, 2);
    seen.insert(value);
  }
  EXPECT_EQ(seen.size(), 5u);

  // The full range holds 2^32 values, and -1 to the maximum holds 2^31 + 1. Two composed draws
  // reach at most 0x7FFF7FFF.
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Range {
    int32_t minimum, maximum;
  };
  // Ranges whose size overflows 32 bits or leaves the two-draw rejection (almost) no room.
  for (const Range range : {Range{kMin, kMax}, Range{-1, kMax}, Range{kMin, 0},
                            Range{0, 0x7FFF7FFE}, Range{1, 0x7FFF7FFE}}) {
    SCOPED_TRACE(range.minimum);
    bool low_half = false, high_half = false;
    const int64_t middle = (int64_t(range.minimum) + range.maximum) / 2;
    for (int i = 0; i < 200; ++i) {
      const int32_t value = RandomRangeGet(range.minimum, range.maximum);
      EXPECT_GE(value, range.minimum);
      EXPECT_LE(value, range.maximum);
      (value <= middle ? low_half : high_half) = true;
    }
    // A draw stuck in one half would pass the bounds checks, so both halves must be hit.
    EXPECT_TRUE(low_half && high_half);
  }
}

}  // namespace
}  // namespace tarn
