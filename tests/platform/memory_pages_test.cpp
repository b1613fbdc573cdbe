#include "platform/memory_pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace tarn {
namespace {

ptrdiff_t watched = 0;

void WatchedAdd(ptrdiff_t change) {
  watched += change;
}

// Fills the bytes with a pattern of the seed and tells whether they still hold it.
void Fill(void* block, size_t bytes, uint8_t seed) {
  auto* at = static_cast<uint8_t*>(block);
  for (size_t i = 0; i < bytes; ++i) at[i] = uint8_t(seed + i / 4096);
}
bool Holds(const void* block, size_t bytes, uint8_t seed) {
  const auto* at = static_cast<const uint8_t*>(block);
  for (size_t i = 0; i < bytes; ++i) {
    if (at[i] != uint8_t(seed + i / 4096)) return false;
  }
  return true;
}

// What a block holds is counted in whole pages while it lives, and nothing once it is freed,
// kept pages included; a kept block serves the next one with its bytes whole.
TEST(MemoryPagesTest, WhatBlocksHoldIsWatchedAndKeptBlocksServeAgain) {
  watched = 0;
  PagesWatch(WatchedAdd);
  const size_t page = PagesRound(1);
  for (int round = 0; round < 3; ++round) {
    void* block = PagesMap(10 * page + 1);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(watched, ptrdiff_t(11 * page));
    Fill(block, 11 * page, 1);
    ASSERT_TRUE(PagesResize(block, 11 * page, 300 * page));
    EXPECT_EQ(watched, ptrdiff_t(300 * page));
    EXPECT_TRUE(Holds(block, 11 * page, 1));
    Fill(block, 300 * page, 2);
    ASSERT_TRUE(PagesResize(block, 300 * page, 5 * page));
    EXPECT_EQ(watched, ptrdiff_t(5 * page));
    EXPECT_TRUE(Holds(block, 5 * page, 2));
    void* other = PagesMap(page);
    Fill(other, page, 3);
    PagesUnmap(block, 5 * page);
    EXPECT_TRUE(Holds(other, page, 3));
    PagesUnmap(other, page);
    EXPECT_EQ(watched, 0);
  }
  PagesWatch(nullptr);
}

TEST(MemoryPagesTest, NothingPastTheReach) {
  EXPECT_EQ(PagesMap(kPagesReach + 1), nullptr);
  void* block = PagesMap(1);
  ASSERT_NE(block, nullptr);
  Fill(block, 1, 7);
  EXPECT_FALSE(PagesResize(block, 1, kPagesReach + 1));
  EXPECT_TRUE(Holds(block, 1, 7));
  PagesUnmap(block, 1);
}

// As under strict overcommit: a closed reach is opened as the block grows, kept blocks too.
TEST(MemoryPagesTest, AClosedReachOpensAsTheBlockGrows) {
  PagesOpenAsGrown();
  const size_t page = PagesRound(1);
  for (int round = 0; round < 2; ++round) {
    void* block = PagesMap(page);
    ASSERT_NE(block, nullptr);
    Fill(block, page, 4);
    ASSERT_TRUE(PagesResize(block, page, 300 * page));
    Fill(block, 300 * page, 5);
    ASSERT_TRUE(PagesResize(block, 300 * page, 2 * page));
    ASSERT_TRUE(PagesResize(block, 2 * page, 400 * page));
    Fill(block, 400 * page, 6);
    EXPECT_TRUE(Holds(block, 400 * page, 6));
    PagesUnmap(block, 400 * page);
  }
}

}  // namespace
}  // namespace tarn
