/*
 * Builds small BMP, PNG and TNG files in memory, decodes them into surfaces and checks type,
 * colour, mask and animation records, with one test going back from a surface to a BMP image.
 * SurfaceDecode picks the format from the leading bytes; a TNG file in turn carries colour and
 * mask images in the BMP or PNG form, plus an animation block. The damage tests start from a good
 * file and change one field or cut the end, so a failure can be tied to that place. Pixel checks
 * address rows from the top, whatever the row order in the file.
 */
#include <gtest/gtest.h>

#include "graphics/surface_bmp.h"
#include "graphics/surface_decode.h"
#include "graphics/surface_png.h"
#include "support/byte_builder.h"
#include "support/image_files.h"

namespace tarn {
namespace {

// Pixel of image row y (from the top), column x.
uint32_t ColourAt(const Surface& s, int32_t x, int32_t y) {
  return s.Row(s.colourPixels, y)[x];
}
uint32_t MaskAt(const Surface& s, int32_t x, int32_t y) {
  return s.Row(s.maskPixels, y)[x];
}

TEST(BmpDecode, DepthsGiveBlueGreenRedWithFourthByteZero) {
  // Index 1 is 0x112233 and index 2 is 0xFF8000, so the indices 1, 2, 0, 1 of the palette cases
  // spell out the same picture as the direct-colour ones.
  const std::vector<uint32_t> palette = {0x000000, 0x112233, 0xFF8000};
  struct Case {
    int bits;
    std::vector<uint32_t> pixels;
  };
  // 2 x 2 images; the expected pixels are those of the 24-bit case.
  const std::vector<uint32_t> want = {0x112233, 0xFF8000, 0x000000, 0x112233};
  const Case cases[] = {
      {8, {1, 2, 0, 1}},
      {4, {1, 2, 0, 1}},
      {24, want},
      {32, {0xAA112233, 0xBBFF8000, 0xCC000000, 0xDD112233}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    Surface s;
    // A palette is passed only up to 8 bits, where the pixel values are indices. The 32-bit case
    // carries fourth bytes 0xAA to 0xDD, which must come out as 0.
    ASSERT_TRUE(SurfaceDecode(
        s, BmpFile(2, 2, c.bits, c.pixels, c.bits <= 8 ? palette : std::vector<uint32_t>{})));
    EXPECT_EQ(s.type, kSurfaceOpaque);
    ASSERT_EQ(s.width, 2);
    ASSERT_EQ(s.height, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ColourAt(s, i % 2, i / 2), want[i]) << i;
  }
}

TEST(BmpDecode, TopDownRowsAndSixteenBitWords) {
  Surface s;
  // 0x7C00 is full red, 0x001F full blue in 5-5-5.
  ASSERT_TRUE(SurfaceDecode(s, BmpFile(1, -2, 16, {0x7C00, 0x001F})));
  // The negative height means the first row in the file is the top one. A full 5-bit channel must
  // widen to 0xFF, not to 31 * 8 = 0xF8.
  EXPECT_EQ(ColourAt(s, 0, 0), 0xFF0000u);
  EXPECT_EQ(ColourAt(s, 0, 1), 0x0000FFu);
}

TEST(BmpDecode, DamagedHeadersFail) {
  // 54 header bytes, two palette entries of 4 bytes and four rows of 4 bytes make 78 bytes, with
  // pixels starting at 62.
  const Bytes good = BmpFile(4, 4, 8, std::vector<uint32_t>(16, 1), {0, 0xFFFFFF});
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
  };
  // Several values pass a check done in 32 bits: 0x40000001 colours of 4 bytes wrap to just 4
  // bytes, and height -2147483648 has no positive counterpart in int32_t. The 100 rows are a legal
  // height but need 400 bytes where 16 are present.
  const Case cases[] = {
      {"pixel offset past the end", 10, 0x7FFFFFF0},
      {"pixel offset wraps in 32 bits", 10, 0xFFFFFFFF},
      {"width 0", 18, 0},
      {"width above 16384", 18, 16385},
      {"height above 16384", 22, 16385},
      {"height -2147483648", 22, 0x80000000},
      {"colour table past the end", 46, 0x10000},
      {"colour table size wraps", 46, 0x40000001},
      {"rows past the end", 22, 100},
      {"bit depth 7", 28, 7},
      {"unknown compression", 30, 9},
      {"header size 20", 14, 20},
  };
  for (const Case& c : cases) {
    Bytes bad = good;
    // The bit depth is a 16-bit field with the compression right behind it at 30, so a 32-bit
    // write would change both.
    if (c.at == 28) {
      PutU16(bad, c.at, static_cast<uint16_t>(c.value));
    } else {
      PutU32(bad, c.at, c.value);
    }
    Surface s;
    EXPECT_FALSE(SurfaceDecode(s, bad)) << c.what;
    EXPECT_EQ(s.type, kSurfaceEmpty) << c.what;
  }
  // The cuts fall in different places: inside the signature, the 14-byte file header, the info
  // header, the palette (which ends at 62) and the last pixel row.
  for (size_t size : {size_t{1}, size_t{13}, size_t{20}, size_t{60}, good.size() - 3}) {
    Surface s;
    EXPECT_FALSE(SurfaceDecode(s, std::span(good).first(size))) << size;
  }
}

TEST(BmpDecode, RunLengthRows) {
  // 4 x 2, 8-bit RLE: bottom row "3 x index 1, 1 x index 2", end of line; top row an absolute
  // run of three (padded to a word), then end of bitmap with the last pixel never written.
  Bytes file = BmpFile(4, 2, 8, std::vector<uint32_t>(8, 0), {0, 0x0000FF, 0x00FF00});
  // Three palette entries of 4 bytes follow the 54 header bytes. Cutting here drops the plain
  // pixels the builder wrote, making room for the run-length codes.
  const size_t pixels = 54 + 3 * 4;
  file.resize(pixels);
  file.insert(file.end(), {3, 1, 1, 2, 0, 0, 0, 3, 2, 1, 0, 0, 0, 1});
  // Compression 1 marks 8-bit run-length data; without it the codes would be read as plain palette
  // indices.
  PutU32(file, 30, 1);
  Surface s;
  ASSERT_TRUE(SurfaceDecode(s, file));
  EXPECT_EQ(ColourAt(s, 0, 1), 0x0000FFu);
  EXPECT_EQ(ColourAt(s, 3, 1), 0x00FF00u);
  EXPECT_EQ(ColourAt(s, 0, 0), 0x00FF00u);
  EXPECT_EQ(ColourAt(s, 1, 0), 0x0000FFu);
  EXPECT_EQ(ColourAt(s, 2, 0), 0u);
  EXPECT_EQ(ColourAt(s, 3, 0), 0u);
  // Cut before the end-of-bitmap code reaches the second row.
  file.resize(pixels + 4);
  // What is left is the two runs that fill the bottom row. A picture that ends without its closing
  // code is refused, unlike the one above, where a single pixel was skipped before a proper end.
  EXPECT_FALSE(SurfaceDecode(s, file));
}

TEST(BmpDecode, SmallerMaskCoversTheTopLeftCornerAndKeepsTheFourthByte) {
  Surface s;
  ASSERT_TRUE(SurfaceDecode(s, BmpFile(3, 3, 24, std::vector<uint32_t>(9, 0x123456))));
  // The mask is 2 x 1 on a 3 x 3 picture. Unlike a 32-bit colour image, a mask keeps its fourth
  // byte, since blits distinguish 0x00FFFFFF from 0x01FFFFFF.
  ASSERT_TRUE(SurfaceMaskBmpDecode(s, BmpFile(2, 1, 32, {0x80FFFFFF, 0x01020304})));
  EXPECT_EQ(s.type, kSurfaceMasked);
  EXPECT_EQ(MaskAt(s, 0, 0), 0x80FFFFFFu);
  EXPECT_EQ(MaskAt(s, 1, 0), 0x01020304u);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 3; ++x) {
      // Mask pixels outside the smaller image must be 0, which draws the colour there in full.
      if (y > 0 || x > 1) {
        EXPECT_EQ(MaskAt(s, x, y), 0u) << x << "," << y;
      }
    }
  }
}

TEST(BmpImageGet, ThreeByTwoRoundTrips) {
  Surface s;
  ASSERT_TRUE(SurfaceCreate(s, 3, 2, 32));
  const uint32_t pixels[6] = {0xFF010203, 0x00040506, 0x00070809,
                              0x000A0B0C, 0x000D0E0F, 0x00101112};
  for (int i = 0; i < 6; ++i) s.Row(s.colourPixels, i / 3)[i % 3] = pixels[i];
  std::vector<uint8_t> image;
  ASSERT_TRUE(SurfaceBmpImageGet(s, image));
  // A row of three pixels is 9 bytes, padded to 12; two rows and 54 header bytes give 78.
  ASSERT_EQ(image.size(), 78u);
  EXPECT_EQ(image[2], 78);
  EXPECT_EQ(image[10], 54);
  EXPECT_EQ(image[28], 24);
  // Bottom row first: 9 pixel bytes, then 3 zero bytes.
  const uint8_t bottom[12] = {0x0C, 0x0B, 0x0A, 0x0F, 0x0E, 0x0D, 0x12, 0x11, 0x10, 0, 0, 0};
  EXPECT_TRUE(std::equal(bottom, bottom + 12, image.begin() + 54));
  Surface back;
  ASSERT_TRUE(SurfaceDecode(back, image));
  // The file holds 24 bits per pixel, so the 0xFF in the first pixel's fourth byte is lost on the
  // way and is masked off before comparing.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ColourAt(back, i % 3, i / 3), pixels[i] & 0xFFFFFF);
}

Bytes RgbaPng() {
  // 2 x 1: opaque red, half-transparent green.
  return PngFile(2, 1, 6, 8, {0xFF, 0, 0, 0xFF, 0, 0xFF, 0, 0x40});
}

TEST(PngDecode, RgbaGivesAMaskOfInverseAlpha) {
  Surface s;
  ASSERT_TRUE(SurfaceDecode(s, RgbaPng()));
  EXPECT_EQ(s.type, kSurfaceMasked);
  EXPECT_EQ(ColourAt(s, 0, 0), 0xFF0000u);
  EXPECT_EQ(ColourAt(s, 1, 0), 0x00FF00u);
  // The low three bytes are 255 - alpha, the weight of the target in a blit, and the fourth byte
  // is alpha itself. Alpha 0xFF gives 0xFF000000, alpha 0x40 gives 0x40BFBFBF.
  EXPECT_EQ(MaskAt(s, 0, 0), 0xFF000000u);
  EXPECT_EQ(MaskAt(s, 1, 0), 0x40BFBFBFu);
}

TEST(PngDecode, SixteenBitRgbaKeepsTheHighBytes) {
  Surface s;
  ASSERT_TRUE(
      SurfaceDecode(s, PngFile(1, 1, 6, 16, {0x12, 0x99, 0x34, 0x99, 0x56, 0x99, 0x80, 0x99})));
  EXPECT_EQ(s.type, kSurfaceMasked);
  EXPECT_EQ(ColourAt(s, 0, 0), 0x123456u);
  // Only the high alpha byte 0x80 counts: 255 - 128 = 127 (0x7F). The 0x99 low bytes would show up
  // if the two bytes of a sample were swapped.
  EXPECT_EQ(MaskAt(s, 0, 0), 0x807F7F7Fu);
}

TEST(PngDecode, OpaqueKindsGiveTypeOne) {
  struct Case {
    const char* what;
    Bytes file;
    uint32_t top, bottom;  // the 1 x 2 image's pixels
  };
  // Packed samples start at the high bits: 0x40 in 2-bit form is index 1, and 0xC0 is index 3,
  // past the two entries, which reads as black. Low grey depths are stretched to the full range,
  // so 4-bit 5 becomes 5 * 17 = 0x55, while 16-bit grey keeps its high byte.
  const Case cases[] = {
      {"rgb", PngFile(1, 2, 2, 8, {1, 2, 3, 4, 5, 6}), 0x010203, 0x040506},
      {"palette 8", PngFile(1, 2, 3, 8, {1, 0}, {0x102030, 0xA0B0C0}), 0xA0B0C0, 0x102030},
      {"palette 2 past its entries", PngFile(1, 2, 3, 2, {0x40, 0xC0}, {0x102030, 0xA0B0C0}),
       0xA0B0C0, 0},
      {"grey 8", PngFile(1, 2, 0, 8, {0x7F, 0xFF}), 0x7F7F7F, 0xFFFFFF},
      {"grey 1", PngFile(1, 2, 0, 1, {0x80, 0x00}), 0xFFFFFF, 0},
      {"grey 4", PngFile(1, 2, 0, 4, {0x50, 0xF0}), 0x555555, 0xFFFFFF},
      {"grey 16", PngFile(1, 2, 0, 16, {0x12, 0xFF, 0x34, 0x00}), 0x121212, 0x343434},
  };
  for (const Case& c : cases) {
    Surface s;
    ASSERT_TRUE(SurfaceDecode(s, c.file)) << c.what;
    EXPECT_EQ(s.type, kSurfaceOpaque) << c.what;
    EXPECT_EQ(s.maskPixels, nullptr) << c.what;
    EXPECT_EQ(ColourAt(s, 0, 0), c.top) << c.what;
    EXPECT_EQ(ColourAt(s, 0, 1), c.bottom) << c.what;
  }
}

TEST(PngDecode, BrokenFilesFail) {
  const Bytes good = RgbaPng();
  Bytes badCrc = good;
  badCrc[29] ^= 1;  // inside IHDR
  Bytes huge = PngFile(1, 1, 2, 8, {1, 2, 3});
  huge[16] = 0x01;  // width 2^24 + 1, far above the limit
  Bytes zeroWide = PngFile(1, 1, 2, 8, {1, 2, 3});
  zeroWide[19] = 0;  // width 0
  // The closing IEND chunk takes 12 bytes, so removing 20 also cuts into the chunk before it.
  const std::pair<const char*, Bytes> cases[] = {
      {"truncated in the data", Bytes(good.begin(), good.end() - 20)},
      {"signature only", Bytes(good.begin(), good.begin() + 8)},
      {"signature damaged",
       [&] {
         Bytes b = good;
         b[0] = 0;
         return b;
       }()},
      {"header checksum", badCrc},
      {"too wide", huge},
      {"zero width", zeroWide},
  };
  for (const auto& [what, file] : cases) {
    Surface s;
    // The PNG decoder is called directly so that the file with the damaged signature reaches it
    // too, rather than being turned away by the choice of format.
    EXPECT_FALSE(SurfacePngDecode(s, file)) << what;
    EXPECT_EQ(s.type, kSurfaceEmpty) << what;
  }
}

TEST(PngDecode, MaskPngLinesUpTopLeft) {
  Surface s;
  ASSERT_TRUE(SurfaceCreate(s, 2, 2, 32));
  // An RGB mask image is stored as it is, without the inversion applied to alpha.
  ASSERT_TRUE(SurfaceMaskPngDecode(s, PngFile(1, 1, 2, 8, {0x10, 0x20, 0x30})));
  EXPECT_EQ(s.type, kSurfaceMasked);
  EXPECT_EQ(MaskAt(s, 0, 0), 0x102030u);
  EXPECT_EQ(MaskAt(s, 1, 0), 0u);
  EXPECT_EQ(MaskAt(s, 0, 1), 0u);
}

Bytes AnimationBlock(std::initializer_list<int32_t> xs) {
  // One record per value: x = value (0 gives an all-zero end record), width 1 otherwise.
  Bytes block;
  for (int32_t x : xs) {
    const size_t at = block.size();
    // A record is 32 bytes, and the zero fill from resize is what makes an end record. Any other
    // record also gets a width at offset 8.
    block.resize(at + 32, 0);
    if (x != 0) {
      PutU32(block, at, static_cast<uint32_t>(x));
      PutU32(block, at + 8, 1);
    }
  }
  return block;
}

TEST(TngDecode, ColourMaskAndAnimation) {
  TngParts parts;
  parts.colour = BmpFile(2, 1, 24, {0x0000FF, 0x00FF00});
  parts.mask = BmpFile(2, 1, 24, {0xFFFFFF, 0x000000});
  // Each zero closes a pattern, so this is two patterns: 5, 6 and then 7. The end records count
  // towards recordCount, and the second pattern starts at record 3.
  parts.animation = AnimationBlock({5, 6, 0, 7, 0});
  Surface s;
  ASSERT_TRUE(SurfaceDecode(s, TngFile(parts)));
  EXPECT_EQ(s.type, kSurfaceMasked);
  EXPECT_EQ(ColourAt(s, 1, 0), 0x00FF00u);
  EXPECT_EQ(MaskAt(s, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(s.animation.recordCount, 5);
  ASSERT_EQ(s.animation.patternCount, 2);
  EXPECT_EQ(s.animation.records[3].x, 7);
}

TEST(TngDecode, GnpSignatureReadsAsPng) {
  for (const char* spelling : {"PNG", "GNP"}) {
    TngParts parts;
    parts.colour = RgbaPng();
    parts.mask = PngFile(2, 1, 2, 8, {1, 2, 3, 4, 5, 6});
    // Bytes 1 to 3 hold the letters of the signature; the byte before them stays the same in both
    // spellings.
    std::copy(spelling, spelling + 3, parts.colour.begin() + 1);
    std::copy(spelling, spelling + 3, parts.mask.begin() + 1);
    Surface s;
    ASSERT_TRUE(SurfaceDecode(s, TngFile(parts))) << spelling;
    EXPECT_EQ(ColourAt(s, 1, 0), 0x00FF00u) << spelling;
    // The RGBA colour image brings a mask of its own, 0x40BFBFBF at this pixel. The separate mask
    // image must replace it.
    EXPECT_EQ(MaskAt(s, 1, 0), 0x040506u) << spelling;
  }
}

TEST(TngDecode, HeaderSizeAndColourKey) {
  TngParts parts;
  parts.colour = BmpFile(1, 1, 24, {0x123456});
  parts.mask = BmpFile(1, 1, 24, {0x808080});
  parts.animation = AnimationBlock({1});
  parts.colourKeyFlag = 2;
  {
    Surface s;
    ASSERT_TRUE(SurfaceDecode(s, TngFile(parts)));
    EXPECT_EQ(s.type, kSurfaceKeyed);  // over the type 2 of the mask
  }
  {
    // Offsets 40 to 63 lie past a 40-byte header: nothing to decode, and no key without pixels.
    parts.headerSize = 40;
    Surface s;
    // A file without any picture still decodes successfully, so callers cannot take true to mean
    // that there are pixels.
    ASSERT_TRUE(SurfaceDecode(s, TngFile(parts)));
    EXPECT_EQ(s.type, kSurfaceEmpty);
    EXPECT_EQ(s.colourPixels, nullptr);
    EXPECT_EQ(s.animation.recordCount, 0);
  }
}

TEST(TngDecode, UnknownColourIsSkippedButThenAMaskFails) {
  TngParts parts;
  parts.colour = {'J', 'U', 'N', 'K', 0};
  Surface s;
  EXPECT_TRUE(SurfaceDecode(s, TngFile(parts)));
  EXPECT_EQ(s.colourPixels, nullptr);
  parts.mask = BmpFile(1, 1, 24, {0});
  // A mask needs a colour picture to attach to. The unknown colour block left none, so the same
  // file that passed without a mask now fails.
  EXPECT_FALSE(SurfaceDecode(s, TngFile(parts)));
}

TEST(TngDecode, OffsetsAndSizesOutsideTheFileFail) {
  TngParts parts;
  parts.colour = BmpFile(1, 1, 24, {0x123456});
  parts.mask = BmpFile(1, 1, 24, {0});
  parts.animation = AnimationBlock({1});
  const Bytes good = TngFile(parts);
  for (size_t field : {40, 44, 48, 52, 56, 60}) {
    // 0x7FFFFFFF is the largest positive int32_t. 0xFFFFFFF0 is negative when signed and wraps
    // when added in 32 bits: 64 + 0xFFFFFFF0 gives 48, which would look like a place inside the
    // file.
    for (uint32_t value : {0x7FFFFFFFu, 0xFFFFFFF0u}) {
      Bytes bad = good;
      PutU32(bad, field, value);
      Surface s;
      EXPECT_FALSE(SurfaceDecode(s, bad)) << field << " " << value;
    }
  }
  // A colour image cut short inside the file is a broken BMP.
  Bytes cut = good;
  // The 1 x 1 colour BMP has 54 header bytes and one 4-byte row. A size of 40 stays within the
  // file, so the range check passes and the BMP decoder has to notice the cut header.
  PutU32(cut, 44, 40);
  Surface s;
  EXPECT_FALSE(SurfaceDecode(s, cut));
  EXPECT_FALSE(SurfaceDecode(s, std::span(good).first(10)));
}

TEST(SurfaceDecode, UnknownOrEmptyDataFails) {
  Surface s;
  // The surface starts out with pixels to show that a failed decode leaves it empty rather than
  // with its earlier picture.
  ASSERT_TRUE(SurfaceCreate(s, 1, 1, 32));
  EXPECT_FALSE(SurfaceDecode(s, Bytes{}));
  EXPECT_EQ(s.type, kSurfaceEmpty);
  // The first three are signatures that stop early or lack their last letter, so recognising the
  // format must not read beyond the data. The last is a complete start of a format that is not
  // supported.
  for (const Bytes& data :
       {Bytes{'B'}, Bytes{'T', 'N'}, Bytes{0, 'P', 'N'}, Bytes{'G', 'I', 'F', '8'}}) {
    EXPECT_FALSE(SurfaceDecode(s, data));
  }
}

}  // namespace
}  // namespace tarn
