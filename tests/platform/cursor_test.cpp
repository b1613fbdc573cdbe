/*
 * Checks which sets of frames make a cursor: an empty set is refused, and so is a set in which one
 * frame has no size or too few bytes.
 */
#include "platform/cursor.h"

#include <gtest/gtest.h>

namespace tarn {
namespace {

CursorImage Image(int32_t width, int32_t height, size_t bytes) {
  CursorImage image;
  image.width = width;
  image.height = height;
  image.rgba.assign(bytes, 0xFF);
  return image;
}

TEST(CursorTest, RefusesFramesThatAreNotWhole) {
  EXPECT_EQ(CursorCreateFromImages({}), nullptr);
  // 2 x 2 pixels of 4 bytes need 16, so 15 is one short.
  EXPECT_EQ(CursorCreateFromImages({Image(2, 2, 15)}), nullptr);
  EXPECT_EQ(CursorCreateFromImages({Image(0, 0, 0)}), nullptr);
  // One whole frame does not save the set: the second needs 2 x 1 x 4 = 8 bytes.
  EXPECT_EQ(CursorCreateFromImages({Image(1, 1, 4), Image(2, 1, 4)}), nullptr);

  const Cursor* cursor = CursorCreateFromImages({Image(1, 1, 4), Image(2, 1, 8)});
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(CursorImagesGet(cursor).size(), 2u);
  EXPECT_NE(cursor, CursorSystemArrow());
  EXPECT_EQ(CursorSystemArrow(), CursorSystemArrow());
}

}  // namespace
}  // namespace tarn
