/*
 * Checks membership and key-down tests on a fixed key array with a separate count. Zero entries
 * and entries past the count must be ignored.
 */
#include "shell/key_list.h"

#include <gtest/gtest.h>

#include "platform/key_state.h"
#include "platform/win_constants.h"

namespace tarn {
namespace {

TEST(KeyListTest, OnlyUsedNonZeroEntriesCount) {
  KeyList list;
  list.keys = {VK_RETURN, 0, VK_SPACE, VK_ESCAPE};
  list.count = 3;
  EXPECT_TRUE(KeyListContains(list, VK_RETURN));
  EXPECT_TRUE(KeyListContains(list, VK_SPACE));
  EXPECT_FALSE(KeyListContains(list, VK_ESCAPE));  // beyond the count
  EXPECT_FALSE(KeyListContains(list, 0));
  list.count = 99;  // a broken count reads no further than the array
  EXPECT_TRUE(KeyListContains(list, VK_ESCAPE));

  // Key state is shared by the whole process, so it is cleared before and after. Escape sits at
  // index 3, outside a count of 3, so holding it does not count.
  KeyStateClear();
  list.count = 3;
  EXPECT_FALSE(KeyListDown(list));
  KeyStateSet(VK_ESCAPE, true);
  EXPECT_FALSE(KeyListDown(list));
  KeyStateSet(VK_SPACE, true);
  EXPECT_TRUE(KeyListDown(list));
  KeyStateClear();
}

}  // namespace
}  // namespace tarn
