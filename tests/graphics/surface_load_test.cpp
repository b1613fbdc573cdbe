/*
 * Loads colour and mask pictures from a temporary game folder into a surface and checks the error
 * boxes that failed loads raise. Answers to the boxes are queued through an environment variable,
 * and the boxes' lines are captured from stderr, so a test can check both how often a box came up
 * and what it said. Retry flags and queued answers outlive a single load: set-up resets the flags
 * and tear-down empties the queue. Answers have to be queued before the load that uses them.
 */
#include "graphics/surface_load.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/file_io.h"
#include "platform/message_box.h"
#include "support/image_files.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// The search moves on by one character after a hit, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SurfaceLoadTest : public testing::Test {
 protected:
  void SetUp() override {
    SurfaceLoadRetryFlagsReset();
    folder.Write("good.bmp", BmpFile(2, 1, 24, {0x112233, 0x445566}));
    folder.Write("mask.bmp", BmpFile(2, 1, 24, {0xFFFFFF, 0}));
    folder.Write("broken.bmp", "BM broken");
    folder.Write("text.txt", "hello");
  }
  void TearDown() override { Answers(""); }

  static void Answers(const char* queue) {
    setenv("TARN_MESSAGEBOX", queue, 1);
    MessageBoxQueueReset();
  }

  // Runs a load and returns what it wrote to stderr (the boxes' lines).
  template <typename Load>
  std::string Boxes(Load load) {
    testing::internal::CaptureStderr();
    load();
    return testing::internal::GetCapturedStderr();
  }

  TempGameFolder folder;
  Surface surface;
};

TEST_F(SurfaceLoadTest, LoadsColourAndMaskAndKeepsTheirNames) {
  const std::string boxes = Boxes([&] {
    EXPECT_TRUE(SurfaceLoad(surface, "GOOD.BMP"));
    EXPECT_TRUE(SurfaceMaskLoad(surface, "mask.bmp"));
  });
  EXPECT_EQ(boxes, "");
  EXPECT_EQ(surface.type, kSurfaceMasked);
  EXPECT_EQ(surface.colourFileName, "GOOD.BMP");
  EXPECT_EQ(surface.maskFileName, "mask.bmp");
  EXPECT_EQ(surface.maskPixels[0], 0x00FFFFFFu);
  EXPECT_EQ(surface.maskPixels[1], 0u);
}

TEST_F(SurfaceLoadTest, MissingFileOffersItsBoxAndIgnoreGivesAnEmptySurface) {
  Answers("retry,ignore");
  const std::string boxes = Boxes([&] { EXPECT_FALSE(SurfaceLoad(surface, "none.bmp")); });
  // One box for each answer: retry tries the file again and brings up the second box, ignore ends
  // the load as failed.
  EXPECT_EQ(Count(boxes, "messagebox\tFile Access Error\tfilename:none.bmp\\nerrorcode:2\\n"), 2u)
      << boxes;
  EXPECT_EQ(Count(boxes, "\tabortretryignore\t"), 2u);
  EXPECT_EQ(surface.type, kSurfaceEmpty);
}

TEST_F(SurfaceLoadTest, BrokenDataIsRetriedSilentlyThenBoxedInAFlatLoop) {
  Answers("retry,retry,ignore");
  const std::string boxes = Boxes([&] { EXPECT_FALSE(SurfaceLoad(surface, "broken.bmp")); });
  EXPECT_EQ(Count(boxes,
                  "errorcode:3e9\\n\\nerrorcomment: graphic format decode error(data "
                  "broken or file read error)\tabortretryignore"),
            3u)
      << boxes;
  // The name is kept even though the decode failed.
  EXPECT_EQ(surface.colourFileName, "broken.bmp");
  // Ignore left the flag set: the next failure shows the box straight away, once.
  Answers("ignore");
  EXPECT_EQ(Count(Boxes([&] { SurfaceLoad(surface, "text.txt"); }), "messagebox\t"), 1u);
}

TEST_F(SurfaceLoadTest, MaskFailuresUseTheirOwnCodeAndEmptyNamesNoBox) {
  ASSERT_TRUE(SurfaceLoad(surface, "good.bmp"));
  EXPECT_EQ(Boxes([&] { EXPECT_FALSE(SurfaceMaskLoad(surface, "")); }), "");
  const std::string boxes = Boxes([&] { EXPECT_FALSE(SurfaceMaskLoad(surface, "text.txt")); });
  // A colour failure reports 3e9 and a mask failure 3ea, so the code tells which plane was being
  // loaded. No answer is queued here, and the load still ends after one box.
  EXPECT_EQ(Count(boxes, "errorcode:3ea"), 1u) << boxes;
  // Unlike the colour name, the mask's name is not kept when the decode fails.
  EXPECT_TRUE(surface.maskFileName.empty());
}

TEST_F(SurfaceLoadTest, AbortEndsTheProcessWithTheFileAccessExitCode) {
  // The threadsafe style starts the test again in a new process, so the fixture's files are
  // written there too before the load aborts.
  testing::FLAGS_gtest_death_test_style = "threadsafe";
  EXPECT_EXIT(
      {
        Answers("abort");
        SurfaceLoad(surface, "broken.bmp");
      },
      testing::ExitedWithCode(kFileAccessAbortExitCode), "");
}

// A small file that declares 16384 x 16384 pixels is refused before its planes are made, with the
// box saying why, at once and once per answer.
TEST_F(SurfaceLoadTest, PictureTooLargeIsRefusedWithItsOwnBox) {
  // At four bytes a pixel, 16384 x 16384 comes to 1 GiB.
  Bytes huge = PngFile(1, 1, 6, 8, {1, 2, 3, 4});
  PngSizeSet(huge, 16384, 16384);
  folder.Write("huge.png", huge);
  Bytes wide = PngFile(1, 1, 6, 8, {1, 2, 3, 4});
  PngSizeSet(wide, 8192, 8192);  // exactly 256 MiB: still a picture
  folder.Write("wide.png", wide);
  Answers("retry,ignore");
  const std::string err = Boxes([&] { EXPECT_FALSE(SurfaceLoad(surface, "huge.png")); });
  EXPECT_EQ(Count(err, "graphic too large"), 2u) << err;
  EXPECT_EQ(Count(err, "messagebox"), 2u) << err;
  EXPECT_EQ(surface.colourPixels, nullptr);
  Answers("");
  // The file holds data for one pixel, so the load's result is left unchecked; what matters is
  // that the size was not the complaint.
  const std::string wide_err = Boxes([&] { SurfaceLoad(surface, "wide.png"); });
  EXPECT_EQ(Count(wide_err, "graphic too large"), 0u) << wide_err;
}

TEST_F(SurfaceLoadTest, FontGraphicsLoadIntoTheGlobalSurfaces) {
  EXPECT_TRUE(GraphicFontLoad("good.bmp"));
  EXPECT_TRUE(OriginalFontLoad("good.bmp"));
  EXPECT_EQ(GraphicFontSurface.width, 2);
  EXPECT_EQ(OriginalFontSurface.colourFileName, "good.bmp");
}

}  // namespace
}  // namespace tarn
