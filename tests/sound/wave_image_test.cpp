/*
 * Feeds byte images from WaveImageBuild to WaveImageParse and checks the format fields and sample
 * bytes that come back, or that the call is refused. Most cases bend one field of a default shape;
 * others edit or cut the built bytes afterwards. The fixed offsets rest on one layout: a 12-byte
 * RIFF header, an 8-byte chunk header with a 16-byte format body, then the 8-byte "data" header,
 * so samples start at byte 44.
 */
#include "sound/wave_image.h"

#include <gtest/gtest.h>

#include "support/wave_image_builder.h"

namespace tarn {
namespace {

// The span only borrows the string's bytes. A temporary string lasts until the end of the full
// expression, so the build can be nested inside the parse call, but the span must not be kept
// beyond it.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST(WaveImageParse, ReadsSixteenAndEighteenByteFormats) {
  for (uint32_t fmt_size : {16u, 18u}) {
    WaveImageShape shape;
    shape.fmt_size = fmt_size;
    shape.channels = 1;
    shape.samples_per_sec = 22050;
    std::string pcm = "\x01\x02\x03\x04";
    WaveFormat format;
    std::vector<uint8_t> out;
    ASSERT_TRUE(WaveImageParse(Bytes(WaveImageBuild(shape, pcm)), &format, &out)) << fmt_size;
    EXPECT_EQ(format.format_tag, 1);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.samples_per_sec, 22050u);
    EXPECT_EQ(format.bits_per_sample, 16);
    // One channel of 16 bits makes a 2-byte frame, and 22050 frames of 2 bytes make the 44100
    // bytes per second below.
    EXPECT_EQ(format.block_align, 2);
    EXPECT_EQ(format.avg_bytes_per_sec, 44100u);
    EXPECT_EQ(out, (std::vector<uint8_t>{1, 2, 3, 4}));
  }
}

TEST(WaveImageParse, SkipsOtherChunksWithTheirPadding) {
  std::string image = WaveImageBuild({}, std::string(8, '\x7F'));
  // A "LIST" chunk of odd size (padded) between "fmt " and "data".
  std::string list = std::string("LIST") + std::string("\x03\0\0\0", 4) + "abc" + '\0';
  // Offset 36 is the end of the 16-byte format chunk, where the next chunk header starts.
  image.insert(12 + 8 + 16, list);
  // The image is now 44 + 8 + 12 = 64 bytes, so the RIFF size is 56 and fits in its lowest byte.
  image[4] = char(image.size() - 8);
  WaveFormat format;
  std::vector<uint8_t> out;
  ASSERT_TRUE(WaveImageParse(Bytes(image), &format, &out));
  EXPECT_EQ(out.size(), 8u);
}

TEST(WaveImageParse, RefusesWhatCannotBePlayed) {
  struct Case {
    const char* what;
    WaveImageShape shape;
  };
  const Case cases[] = {
      {"not PCM", {.format_tag = 3}},           {"24-bit", {.bits_per_sample = 24}},
      {"4-bit", {.bits_per_sample = 4}},        {"no channels", {.channels = 0}},
      {"six channels", {.channels = 6}},        {"rate 0", {.samples_per_sec = 0}},
      {"short format chunk", {.fmt_size = 14}},
  };
  for (const Case& c : cases) {
    WaveFormat format;
    // The values 9 and 42 are set beforehand so that a refused parse which still wrote to an
    // output would show.
    format.channels = 9;
    std::vector<uint8_t> out{42};
    EXPECT_FALSE(
        WaveImageParse(Bytes(WaveImageBuild(c.shape, std::string(16, '\0'))), &format, &out))
        << c.what;
    // Outputs stay as they were.
    EXPECT_EQ(format.channels, 9) << c.what;
    EXPECT_EQ(out, std::vector<uint8_t>{42}) << c.what;
  }
}

TEST(WaveImageParse, BoundsEveryReadByTheImage) {
  std::string image = WaveImageBuild({}, WavePcmConstant(4, 2, 1000));
  // Every cut of the image: the header parts fail, a cut inside the samples gives whole frames.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    WaveFormat format;
    std::vector<uint8_t> out;
    bool ok = WaveImageParse(Bytes(image.substr(0, cut)), &format, &out);
    if (cut < 44) {
      EXPECT_FALSE(ok) << cut;
    } else {
      ASSERT_TRUE(ok) << cut;
      // The division rounds down to 4-byte frames: a cut at 51 leaves 7 sample bytes and gives 4.
      // A cut at exactly 44 still succeeds, with no samples.
      EXPECT_EQ(out.size(), (cut - 44) / 4 * 4) << cut;
    }
  }
}

TEST(WaveImageParse, LyingSizesAreCutToTheImageAndToWholeFrames) {
  struct Case {
    const char* what;
    WaveImageShape shape;
    size_t pcm_size;
    size_t expected;
  };
  // Frames are 4 bytes here, so 7 bytes present give 4, and a declared 5 out of 12 also gives 4.
  const Case cases[] = {
      {"data claims more", {.data_size = 0x7FFFFFF0}, 12, 12},
      {"data claims 0xFFFFFFFF", {.data_size = 0xFFFFFFFF}, 12, 12},
      {"riff claims more", {.riff_size = 0xFFFFFFFF}, 12, 12},
      {"odd data size", {}, 7, 4},
      {"data chunk shorter than the file", {.data_size = 5}, 12, 4},
  };
  for (const Case& c : cases) {
    WaveFormat format;
    std::vector<uint8_t> out;
    ASSERT_TRUE(WaveImageParse(Bytes(WaveImageBuild(c.shape, std::string(c.pcm_size, '\x11'))),
                               &format, &out))
        << c.what;
    EXPECT_EQ(out.size(), c.expected) << c.what;
  }
}

TEST(WaveImageParse, RefusesImagesThatAreNotWave) {
  // The last image is a built one with only its form type at bytes 8 to 11 changed, so a RIFF tag
  // alone must not be enough.
  for (std::string image :
       {std::string(), std::string("RIFF"), std::string("RIFF\4\0\0\0WAVE"),
        std::string("OggS\0\0\0\0\0\0\0\0", 12), WaveImageBuild({}, "").replace(8, 4, "AVI ")}) {
    WaveFormat format;
    std::vector<uint8_t> out;
    EXPECT_FALSE(WaveImageParse(Bytes(image), &format, &out)) << image.size();
  }
}

}  // namespace
}  // namespace tarn
