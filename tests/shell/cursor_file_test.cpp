/*
 * Checks that still and animated cursor files decode to frames of RGBA bytes with their hotspot
 * and duration, and that cursors are found by name in archives. The builders turn a CursorPicture
 * into file bytes and Rgba turns the same pixels into the decoder's byte order, so input and
 * output can be compared directly. The last test goes through the shared archive set and then
 * reloads the cursors of a SystemEnvironment from its stored names.
 */
#include "shell/cursor_file.h"

#include <gtest/gtest.h>

#include "shell/archive.h"
#include "support/archive_writer.h"
#include "support/cursor_file_builder.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// 3 by 2: a translucent red, a transparent pixel, an opaque blue; an opaque green row.
CursorPicture Picture() {
  return CursorPicture{
      3, 2, 2, 1, {0x80FF0000, 0x00000000, 0xFF0000FF, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00}};
}

// Pixels are held as 0xAARRGGBB and come out as red, green, blue, alpha: 0x80FF0000 becomes FF 00
// 00 80.
std::vector<uint8_t> Rgba(const CursorPicture& picture) {
  std::vector<uint8_t> out;
  for (uint32_t argb : picture.pixels) {
    out.insert(out.end(),
               {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
  }
  return out;
}

TEST(CursorFileTest, DecodesThirtyTwoBitCursorWithHotspot) {
  auto frames = CursorDecode(CurBuild32(Picture()));
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 1u);
  const CursorImage& image = (*frames)[0];
  EXPECT_EQ(image.width, 3);
  EXPECT_EQ(image.height, 2);
  EXPECT_EQ(image.hotspot_x, 2);
  EXPECT_EQ(image.hotspot_y, 1);
  // The translucent red must keep its full FF, so the colours are not multiplied by alpha.
  EXPECT_EQ(image.rgba, Rgba(Picture()));
}

// Nine pixels do not fit in one byte at one bit each, so the row runs into a second byte. Colours
// can only come out black or white and alpha only 0 or 255, and a transparent pixel is expected as
// four zeros.
TEST(CursorFileTest, DecodesOneBitCursorThroughPaletteAndMask) {
  CursorPicture picture{
      9, 1, 0, 0, {0xFF000000, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0xFF000000, 0, 0, 0, 0xFFFFFFFF}};
  auto frames = CursorDecode(CurBuild1(picture));
  ASSERT_TRUE(frames);
  std::vector<uint8_t> expected;
  for (uint32_t argb : picture.pixels) {
    const uint8_t c = (argb & 0xFFFFFF) ? 255 : 0;
    expected.insert(expected.end(), {c, c, c, uint8_t((argb >> 24) ? 255 : 0)});
  }
  EXPECT_EQ((*frames)[0].rgba, expected);
}

// Tries every length from 0 to one byte short of the whole, for a still and an animated file, so
// that each header and table is cut at each of its bytes.
TEST(CursorFileTest, EveryTruncationIsRefused) {
  const std::vector<uint8_t> cur = CurBuild1(Picture());
  const std::vector<uint8_t> ani = AniBuild({cur}, {0}, {});
  for (const auto* file : {&cur, &ani}) {
    for (size_t length = 0; length < file->size(); ++length) {
      std::vector<uint8_t> cut(file->begin(), file->begin() + length);
      EXPECT_FALSE(CursorDecode(cut)) << length;
    }
  }
}

TEST(CursorFileTest, AnimatedCursorFollowsSequenceAndRates) {
  CursorPicture red{1, 1, 0, 0, {0xFFFF0000}};
  CursorPicture blue{1, 1, 0, 0, {0xFF0000FF}};
  // The sequence 1, 0, 1 makes three steps out of two stored frames. Rates count sixtieths of a
  // second, so 6 is 6 * 1000 / 60 = 100 ms.
  auto frames = CursorDecode(AniBuild({CurBuild32(red), CurBuild32(blue)}, {1, 0, 1}, {6, 12, 60}));
  ASSERT_TRUE(frames);
  ASSERT_EQ(frames->size(), 3u);
  EXPECT_EQ((*frames)[0].rgba, Rgba(blue));
  EXPECT_EQ((*frames)[1].rgba, Rgba(red));
  EXPECT_EQ((*frames)[0].duration_ms, 100u);
  EXPECT_EQ((*frames)[1].duration_ms, 200u);
  EXPECT_EQ((*frames)[2].duration_ms, 1000u);
  // A step naming a frame that is not there.
  EXPECT_FALSE(CursorDecode(AniBuild({CurBuild32(red)}, {0, 1}, {})));
}

TEST(CursorFileTest, LoadsFromArchivesAndReloadsByName) {
  TempGameFolder folder;
  const std::vector<uint8_t> archive = ArchiveBuild({{"cursor\\Hand.cur", CurBuild32(Picture())}});
  folder.Write("bs01.dat", archive);
  // The archive set is shared by the whole process, so it is reset to look in this test's folder.
  ArchiveSetReset();
  const Cursor* cursor = CursorFileLoad("CURSOR\\hand.cur");
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(CursorImagesGet(cursor)[0].rgba, Rgba(Picture()));
  EXPECT_EQ(CursorFileLoad("missing.cur"), nullptr);

  auto environment = std::make_unique<SystemEnvironment>();
  SystemEnvironmentInitialize(*environment, nullptr);
  const Cursor* arrow = environment->normal_cursor;
  environment->ini_cursor_names[kCursorSelect] = "missing.cur";
  // No name is set for the normal cursor, so it keeps the arrow, while the select cursor, whose
  // file does not exist, stays null.
  CursorsReload(*environment);
  EXPECT_EQ(environment->normal_cursor.load(), arrow);
  EXPECT_EQ(environment->select_cursor.load(), nullptr);
  environment->ini_cursor_names[kCursorNormal] = "missing.cur";
  environment->cursor_load_names[kCursorNormal] = "CURSOR\\hand.cur";
  CursorsReload(*environment);
  // The name in cursor_load_names has to be used even though the one from the settings cannot be
  // loaded. Comparing pointers also requires that loading one name twice gives the same cursor
  // object.
  EXPECT_EQ(environment->normal_cursor.load(), CursorFileLoad("CURSOR\\hand.cur"));
}

}  // namespace
}  // namespace tarn
