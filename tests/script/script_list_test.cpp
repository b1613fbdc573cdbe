#include "script/script_list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "platform/memory_pages.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace tarn {
namespace {

// Values past the paged threshold, so a list of them has moved from the heap into pages and
// been remapped many times.
constexpr size_t kPagedCount = 3 * kScriptListPagedFrom / sizeof(uint32_t);

ScriptList<uint32_t> Counted(size_t count) {
  ScriptList<uint32_t> list;
  for (size_t i = 0; i < count; ++i) list.push_back(uint32_t(i));
  return list;
}

bool IsCounted(const ScriptList<uint32_t>& list, size_t count) {
  if (list.size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (list[i] != uint32_t(i)) return false;
  }
  return true;
}

// Whether the list's room is its size in whole pages.
template <typename T>
bool EndsAtSize(const ScriptList<T>& list) {
  return list.capacity() * sizeof(T) == PagesRound(list.size() * sizeof(T));
}

TEST(ScriptListTest, GrowingIntoPagesKeepsTheValuesAndLittleRoom) {
  ScriptList<uint32_t> list;
  for (size_t i = 0; i < kPagedCount; ++i) {
    list.push_back(uint32_t(i));
    // Paged growth adds a page, never a doubling.
    if (list.capacity() * sizeof(uint32_t) > 2 * kScriptListPagedFrom) {
      ASSERT_TRUE(EndsAtSize(list)) << i;
    }
  }
  EXPECT_TRUE(IsCounted(list, kPagedCount));
  list.shrink_to_fit();
  EXPECT_TRUE(IsCounted(list, kPagedCount));
  EXPECT_TRUE(EndsAtSize(list));
}

// The source of an insert or push may be the list itself, which the growth moves.
TEST(ScriptListTest, ItsOwnValuesAreAppendedAcrossAGrowth) {
  for (size_t count : {size_t{5}, kPagedCount}) {
    ScriptList<uint32_t> list = Counted(count);
    list.shrink_to_fit();
    list.insert(list.end(), list.begin(), list.end());
    ASSERT_EQ(list.size(), 2 * count) << count;
    EXPECT_EQ(list[count], 0u) << count;
    EXPECT_EQ(list[2 * count - 1], uint32_t(count - 1)) << count;
    list.shrink_to_fit();
    const uint32_t last = list.back();
    while (list.size() < list.capacity()) list.push_back(0);
    list.push_back(list[0] + 7);
    list.push_back(list.back());
    EXPECT_EQ(list[list.size() - 2], 7u) << count;
    EXPECT_EQ(list.back(), 7u) << count;
    EXPECT_EQ(last, uint32_t(count - 1));
  }
}

TEST(ScriptListTest, CopiesAreApartAndEndAtTheirSize) {
  for (size_t count : {size_t{3}, kPagedCount}) {
    const ScriptList<uint32_t> original = Counted(count);
    ScriptList<uint32_t> copy = original;
    EXPECT_EQ(copy, original);
    if (count == kPagedCount) {
      EXPECT_TRUE(EndsAtSize(copy));
    }
    copy[0] = 99;
    EXPECT_TRUE(IsCounted(original, count)) << count;
    EXPECT_FALSE(copy == original);

    ScriptList<uint32_t> assigned = Counted(2);
    assigned = original;
    EXPECT_TRUE(IsCounted(assigned, count)) << count;
    ScriptList<uint32_t> moved = std::move(assigned);
    EXPECT_TRUE(IsCounted(moved, count)) << count;
    EXPECT_TRUE(assigned.empty());  // NOLINT(bugprone-use-after-move): a moved list is empty
    moved = Counted(1);
    EXPECT_TRUE(IsCounted(moved, 1));
  }
}

// The room kept after a clear holds the old values: a resize must still fill what it adds.
TEST(ScriptListTest, ResizeFillsWhatItAddsAfterAClear) {
  for (size_t count : {size_t{16}, kPagedCount}) {
    ScriptList<uint32_t> list = Counted(count);
    list.clear();
    list.resize(count - 1);
    list.resize(count, 5);
    for (size_t i = 0; i + 1 < count; ++i) ASSERT_EQ(list[i], 0u) << count << " " << i;
    EXPECT_EQ(list.back(), 5u) << count;
  }
}

// A paged list that shrinks below the threshold goes back to the heap with its values.
TEST(ScriptListTest, AShrunkListLeavesThePages) {
  ScriptList<uint32_t> list = Counted(kPagedCount);
  list.resize(10);
  list.shrink_to_fit();
  EXPECT_TRUE(IsCounted(list, 10));
  EXPECT_LT(list.capacity() * sizeof(uint32_t), kScriptListPagedFrom);
}

// Room past what pages can hold is refused as the heap refuses it, the list left as it was.
TEST(ScriptListTest, RoomPastThePagesIsRefused) {
  ScriptList<uint32_t> list = Counted(kPagedCount);
  EXPECT_THROW(list.reserve(kPagesReach), std::bad_alloc);
  EXPECT_THROW(list.resize(kPagesReach), std::bad_alloc);
  EXPECT_TRUE(IsCounted(list, kPagedCount));
}

// The compiler's output of a long text keeps no room past its size.
TEST(ScriptListTest, ALongCompileEndsAtItsSize) {
  setenv("TARN_MESSAGEBOX", "", 1);
  std::string text;
  for (int i = 0; text.size() < (size_t{1} << 20); ++i) {
    const std::string n = std::to_string(i);
    text += "label" + n + "\nFlag[" + n + "] = Flag[1] + " + n + "\nStrOut(\"t" + n + "\")\n";
  }
  std::vector<uint8_t> data(text.begin(), text.end());
  CompiledScript script;
  ASSERT_TRUE(ScriptCompileInPlace(data, script));
  ASSERT_GT(script.tokens.size() * sizeof(ScriptToken), kScriptListPagedFrom);
  EXPECT_TRUE(EndsAtSize(script.code));
  EXPECT_TRUE(EndsAtSize(script.tokens));
  EXPECT_TRUE(EndsAtSize(script.pool));
}

}  // namespace
}  // namespace tarn
