/*
 * Decodes Ogg Vorbis images held in memory and checks the PCM, the WAVE image built around it, and
 * the refusal of images that cannot be played. Most images come from a tone maker with known
 * length, rate and channels, so the expected byte counts follow by arithmetic. The tests go from
 * the two whole-image decoders down to the stream they can be compared with: its read, seek and
 * tell callbacks first, then opening, reading and rewinding.
 */
#include "sound/ogg_memory_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "support/ogg_file_maker.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

// A view, not a copy: the string has to outlive every use of the span.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Assembles the value from the lowest byte up, as WAVE files store it, whatever the host's byte
// order. The caller must make sure four bytes are there.
uint32_t U32At(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

uint16_t U16At(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// A file whose second codebook's codeword lengths leave its Huffman tree underfull: libvorbis
// cannot build that codebook, and once crashed on the decode after a rewind.
std::string UnderfullCodebookImage() {
  std::ifstream in(TARN_SOURCE_DIR "/fuzz/corpus/ogg_decode/underfull_codebook", std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // An empty image would be refused as well, so without this check a missing file would let the
  // tests pass for the wrong reason.
  EXPECT_FALSE(bytes.str().empty());
  return bytes.str();
}

// `from` is a byte offset and has to be even to stay on sample boundaries. The channels are not
// told apart, and an odd last byte is ignored. Widening to int before std::abs lets -32768 give
// 32768.
int PeakOf(const std::vector<uint8_t>& pcm, size_t from) {
  int peak = 0;
  for (size_t i = from; i + 1 < pcm.size(); i += 2) {
    peak = std::max(peak, std::abs(int(int16_t(uint16_t(pcm[i] | pcm[i + 1] << 8)))));
  }
  return peak;
}

TEST(OggWaveImageDecode, OneSecondMonoBecomesAWaveImageOfItsPcm) {
  std::string ogg = OggToneMake({.seconds = 1.0, .rate = 22050, .channels = 1});
  std::vector<uint8_t> wave;
  // 22050 mono samples of two bytes are 44100 bytes of PCM, and the header adds 46.
  ASSERT_EQ(OggWaveImageDecode(Bytes(ogg), &wave), 44146);
  ASSERT_EQ(wave.size(), 44146u);
  EXPECT_EQ(std::string(wave.begin(), wave.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes: 44146 - 8 = 44138.
  EXPECT_EQ(U32At(wave, 4), 44100u + 38);
  EXPECT_EQ(std::string(wave.begin() + 8, wave.begin() + 16), "WAVEfmt ");
  // The format chunk is 18 bytes, not 16, because a zero extension size follows at offset 36. That
  // puts "data" at 38, its length at 42 and the samples at 46.
  EXPECT_EQ(U32At(wave, 16), 18u);
  EXPECT_EQ(U16At(wave, 20), 1);
  EXPECT_EQ(U16At(wave, 22), 1);
  EXPECT_EQ(U32At(wave, 24), 22050u);
  EXPECT_EQ(U32At(wave, 28), 44100u);
  EXPECT_EQ(U16At(wave, 32), 2);
  EXPECT_EQ(U16At(wave, 34), 16);
  EXPECT_EQ(U16At(wave, 36), 0);
  EXPECT_EQ(std::string(wave.begin() + 38, wave.begin() + 42), "data");
  EXPECT_EQ(U32At(wave, 42), 44100u);

  // The same samples as the PCM decode, and a WAVE image the engine itself reads.
  WaveFormat format;
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(OggPcmDecode(Bytes(ogg), &format, &pcm));
  EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), wave.begin() + kOggWaveHeaderSize));
  WaveFormat parsed;
  std::vector<uint8_t> parsed_pcm;
  ASSERT_TRUE(WaveImageParse(wave, &parsed, &parsed_pcm));
  EXPECT_EQ(parsed_pcm, pcm);
  EXPECT_EQ(parsed.avg_bytes_per_sec, format.avg_bytes_per_sec);
}

TEST(OggPcmDecode, StereoToneDecodesWholeInItsFormat) {
  std::string ogg = OggToneMake({.seconds = 0.5, .amplitude = 0.5});
  WaveFormat format;
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(OggPcmDecode(Bytes(ogg), &format, &pcm));
  EXPECT_EQ(format.format_tag, kWaveFormatPcm);
  EXPECT_EQ(format.channels, 2);
  EXPECT_EQ(format.samples_per_sec, 44100u);
  EXPECT_EQ(format.avg_bytes_per_sec, 176400u);
  EXPECT_EQ(format.block_align, 4);
  EXPECT_EQ(format.bits_per_sample, 16);
  // Half a second at 44100 is 22050 frames, each with two channels of two bytes.
  EXPECT_EQ(pcm.size(), 22050u * 4);
  // Lossy, but the tone is there at its level.
  EXPECT_NEAR(PeakOf(pcm, 4000), 16384, 1000);
}

TEST(OggPcmDecode, BrokenImagesGiveNoMoreThanTheyHold) {
  std::string ogg = OggToneMake({.seconds = 4.0, .rate = 22050, .channels = 1});
  std::string six_channels = OggToneMake({.seconds = 0.1, .channels = 6});
  std::string garbage = "OggS" + std::string(200, '\x5a');
  // Images that may open are held to what they contain.
  struct Case {
    const char* what;
    std::string image;
    bool may_open;
  } cases[] = {
      {"empty", "", false},
      {"a WAVE image", WaveImageBuild({}, WavePcmConstant(100, 2, 1)), false},
      {"garbage after the magic", garbage, false},
      {"the first page only", ogg.substr(0, 58), false},
      {"six channels, more than the mixer plays", six_channels, false},
      {"a codebook that cannot be built", UnderfullCodebookImage(), false},
      {"the header pages only", OggHeaderPagesOnly(ogg), true},
      {"cut in the audio", ogg.substr(0, ogg.size() * 3 / 4), true},
  };
  for (const Case& c : cases) {
    WaveFormat format;
    // Three marker bytes: a refused decode has to leave the vector as it was, which the size check
    // below shows.
    std::vector<uint8_t> pcm = {1, 2, 3};
    bool decoded = OggPcmDecode(Bytes(c.image), &format, &pcm);
    // An image marked may_open is allowed to fail too; the others must fail.
    EXPECT_TRUE(c.may_open || !decoded) << c.what;
    if (decoded) {
      // The whole tone would be 4 x 22050 x 2 = 176400 bytes, and a cut image has to give less.
      EXPECT_LT(pcm.size(), 4u * 22050 * 2) << c.what;
      EXPECT_EQ(pcm.size() % 2, 0u) << c.what;
    } else {
      EXPECT_EQ(pcm.size(), 3u) << c.what;
    }
    std::vector<uint8_t> wave;
    ::testing::internal::CaptureStderr();
    int32_t size = OggWaveImageDecode(Bytes(c.image), &wave);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (decoded) {
      EXPECT_EQ(size, int32_t(kOggWaveHeaderSize + pcm.size())) << c.what;
    } else {
      EXPECT_EQ(size, -1) << c.what;
      EXPECT_EQ(err, "Input does not appear to be an Ogg bitstream.\n") << c.what;
    }
  }
}

TEST(OggMemoryCallbacks, ReadSeekAndTellStayInsideTheImage) {
  const uint8_t image[] = {1, 2, 3, 4, 5};
  OggMemoryStream stream;
  stream.data = image;
  stream.size = sizeof image;
  uint8_t out[8] = {};
  // The result counts bytes, not items as fread does: two items of two bytes give 4. One byte is
  // then left for the next read.
  EXPECT_EQ(OggMemoryReadCallback(out, 2, 2, &stream), 4u);
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(OggMemoryReadCallback(out, 1, 8, &stream), 1u);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(OggMemoryReadCallback(out, 1, 8, &stream), 0u);

  // From the end, 5 - 2 = 3; one step on from there is 4.
  EXPECT_EQ(OggMemorySeekCallback(&stream, -2, SEEK_END), 0);
  EXPECT_EQ(OggMemoryTellCallback(&stream), 3);
  EXPECT_EQ(OggMemorySeekCallback(&stream, 1, SEEK_CUR), 0);
  EXPECT_EQ(OggMemoryTellCallback(&stream), 4);
  // A seek past the end succeeds, and it is the read that then finds nothing.
  EXPECT_EQ(OggMemorySeekCallback(&stream, 100, SEEK_SET), 0);
  EXPECT_EQ(OggMemoryReadCallback(out, 1, 8, &stream), 0u);
  // Before the start wraps far past the end: still nothing to read.
  EXPECT_EQ(OggMemorySeekCallback(&stream, -10, SEEK_END), 0);
  EXPECT_EQ(OggMemoryReadCallback(out, 1, 8, &stream), 0u);
  EXPECT_EQ(OggMemoryCloseCallback(&stream), 0);
}

TEST(OggMemoryStream, RewindDecodesTheSameSamplesAgain) {
  std::string ogg = OggToneMake({.seconds = 0.3, .rate = 22050, .channels = 1});
  OggMemoryStream stream;
  ASSERT_TRUE(stream.Open(Bytes(ogg)));
  // 0.3 s at 22050 is 6615 mono samples, or 13230 bytes.
  EXPECT_EQ(stream.PcmBytesTotal(), 13230);
  // Both buffers are larger than the sound and start as zeros, so the untouched tails match and
  // the whole vectors can be compared.
  std::vector<uint8_t> first(20000), second(20000);
  EXPECT_EQ(stream.Read(first), 13230u);
  EXPECT_EQ(stream.Read(first), 0u);
  EXPECT_TRUE(stream.Rewind());
  EXPECT_EQ(stream.Read(second), 13230u);
  EXPECT_EQ(first, second);
}

TEST(OggMemoryStream, CodebookThatCannotBeBuiltIsRefusedBeforeAnyDecode) {
  std::string image = UnderfullCodebookImage();
  OggMemoryStream stream;
  EXPECT_FALSE(stream.Open(Bytes(image)));
  // What a looping stream does with an image it opened.
  std::vector<uint8_t> half(4096);
  for (int pass = 0; pass < 2; ++pass) {
    // After the failed open, reading gives nothing and rewinding fails, on the second pass as on
    // the first.
    EXPECT_EQ(stream.Read(half), 0u);
    EXPECT_FALSE(stream.Rewind());
  }
}

}  // namespace
}  // namespace tarn
