/*
 * Checks the audio mixer: which buffers it accepts, how writes and positions behave, and what
 * samples come out. Tests of buffer state open SDL's dummy driver, while tests of sound go through
 * DiskAudioCapture, which records the mixed output in a file. In those, a change is made inside
 * capture.At, which gives the first output frame it affects, and capture.Output then waits for the
 * frames to compare. Output samples are interleaved, so frame n has its left sample at index 2n
 * and its right at 2n + 1.
 */
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sound/disk_audio_capture.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

constexpr uint32_t kToneFrames = 4410;  // ten periods of 441 Hz: it loops without a seam

// Makes a buffer exactly as long as the samples, so that a loop has no gap at its end. Gives null
// when the mixer refuses the format or is not open.
std::unique_ptr<AudioBuffer> BufferWith(const AudioFormat& format, const std::string& pcm) {
  auto buffer = AudioBuffer::Create(format, uint32_t(pcm.size()));
  if (buffer) {
    buffer->Write(0, {reinterpret_cast<const uint8_t*>(pcm.data()), pcm.size()});
  }
  return buffer;
}

// Left sample of a frame in the looped tone. A frame is 4 bytes, so frame 4411 wraps to frame 1
// and is read from bytes 4 and 5, low byte first. The bytes go through uint8_t because a negative
// char would otherwise spread its sign over the high byte.
int16_t ToneSample(const std::string& pcm, uint64_t frame) {
  size_t at = (frame % kToneFrames) * 4;
  return int16_t(uint8_t(pcm[at]) | uint8_t(pcm[at + 1]) << 8);
}

TEST(AudioMixer, BuffersNeedAnOpenDeviceAndAPlayableFormat) {
  // Closes whatever an earlier test may have left open, since the first check needs a closed
  // mixer.
  AudioMixerClose();
  EXPECT_EQ(AudioBuffer::Create({}, 4096), nullptr);
  ASSERT_TRUE(AudioMixerOpen("dummy"));
  EXPECT_TRUE(AudioMixerOpen("dummy"));
  EXPECT_NE(AudioBuffer::Create({}, 4096), nullptr);
  EXPECT_EQ(AudioBuffer::Create({.channels = 3}, 4096), nullptr);
  EXPECT_EQ(AudioBuffer::Create({.bits_per_sample = 24}, 4096), nullptr);
  EXPECT_EQ(AudioBuffer::Create({.samples_per_sec = 50}, 4096), nullptr);
  // The default format has 4-byte frames, 16-bit stereo: 3 bytes hold no whole frame and are
  // refused, while 4098 are cut down to 4096.
  EXPECT_EQ(AudioBuffer::Create({}, 3), nullptr);
  auto buffer = AudioBuffer::Create({}, 4098);
  EXPECT_EQ(buffer->Size(), 4096u);
  AudioMixerClose();
  EXPECT_FALSE(AudioMixerOpen("no-such-driver"));
}

TEST(AudioMixer, WritesWrapAndCursorsFollowPositions) {
  ASSERT_TRUE(AudioMixerOpen("dummy"));
  auto buffer = AudioBuffer::Create({}, 16);
  const uint8_t bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // Starts 4 bytes before the end of 16, so the first four bytes fill the end and the other four
  // go to the start. An offset equal to the size is refused, as is a block longer than the buffer.
  EXPECT_TRUE(buffer->Write(12, bytes));
  EXPECT_FALSE(buffer->Write(16, bytes));
  const uint8_t too_many[20] = {};
  EXPECT_FALSE(buffer->Write(0, too_many));
  // Byte 9 lies inside the third frame and is moved back to that frame's start, 8.
  buffer->PositionSet(9);
  uint32_t play = 0, write = 0;
  buffer->PositionGet(&play, &write);
  EXPECT_EQ(play, 8u);
  EXPECT_EQ(write, 8u);
  EXPECT_EQ(buffer->StatusGet(), 0u);
  buffer->Play(true);
  EXPECT_EQ(buffer->StatusGet(), kAudioStatusPlaying | kAudioStatusLooping);
  buffer->Stop();
  AudioMixerClose();
}

// Volume is in hundredths of a decibel, so the gain is 10^(volume / 2000): -2000 is -20 dB and
// gives 0.1. The minimum is cut to exact silence instead of following the formula.
TEST(AudioMixer, VolumeGainAndClamp) {
  EXPECT_DOUBLE_EQ(AudioVolumeGain(0), 1.0);
  EXPECT_NEAR(AudioVolumeGain(-2000), 0.1, 1e-12);
  EXPECT_EQ(AudioVolumeGain(kAudioVolumeMin), 0.0);
  ASSERT_TRUE(AudioMixerOpen("dummy"));
  auto buffer = AudioBuffer::Create({}, 16);
  buffer->VolumeSet(500);
  EXPECT_EQ(buffer->VolumeGet(), 0);
  buffer->VolumeSet(-20000);
  EXPECT_EQ(buffer->VolumeGet(), kAudioVolumeMin);
  AudioMixerClose();
}

TEST(AudioMixer, LoopedToneComesOutAtItsVolumeAndStops) {
  // Declared before the buffer so that it is destroyed after it: the capture's destructor closes
  // the mixer.
  DiskAudioCapture capture;
  std::string pcm = WavePcmSine(kToneFrames, 441, 16000);
  auto buffer = BufferWith({}, pcm);
  ASSERT_NE(buffer, nullptr);
  buffer->VolumeSet(-602);  // about half
  double gain = AudioVolumeGain(-602);
  uint64_t start = capture.At([&] { buffer->Play(true); });
  // Three times round the loop.
  uint64_t frames = kToneFrames * 3;
  std::vector<int16_t> out = capture.Output(start + frames);
  for (uint64_t i = 0; i < frames; ++i) {
    int expected = int(ToneSample(pcm, i) * gain);
    // Two steps of tolerance allow for rounding in the gain and the mix.
    ASSERT_NEAR(out[(start + i) * 2], expected, 2) << i;
    ASSERT_NEAR(out[(start + i) * 2 + 1], expected, 2) << i;
  }
  EXPECT_NEAR(DiskAudioCapture::Peak(out, start, start + frames), 16000 * gain, 2);

  uint64_t stop = capture.At([&] { buffer->Stop(); });
  out = capture.Output(stop + kToneFrames);
  EXPECT_EQ(DiskAudioCapture::Peak(out, stop, stop + kToneFrames), 0);
  EXPECT_EQ(buffer->StatusGet(), 0u);
}

TEST(AudioMixer, OneShotPlaysOutRewindsAndResamples) {
  DiskAudioCapture capture;
  // 100 frames of mono 8-bit at 22050 Hz: 200 output frames of (0xC0 - 0x80) << 8 on both sides.
  auto buffer = BufferWith({.channels = 1, .samples_per_sec = 22050, .bits_per_sample = 8},
                           std::string(100, '\xC0'));
  // Each source frame lasts two output frames at half the output rate, and the source's single
  // channel feeds both sides.
  uint64_t start = capture.At([&] { buffer->Play(false); });
  std::vector<int16_t> out = capture.Output(start + 1000);
  for (uint64_t i = 0; i < 200; ++i) {
    ASSERT_EQ(out[(start + i) * 2], 16384) << i;
    ASSERT_EQ(out[(start + i) * 2 + 1], 16384) << i;
  }
  EXPECT_EQ(DiskAudioCapture::Peak(out, start + 200, start + 1000), 0);
  EXPECT_EQ(buffer->StatusGet(), 0u);
  // Starts at 1 so that the 0 read back must come from the rewind. Because of that rewind the
  // second Play below needs no PositionSet.
  uint32_t play = 1;
  buffer->PositionGet(&play, nullptr);
  EXPECT_EQ(play, 0u);

  // Twice the rate: half the frames.
  buffer->FrequencySet(44100);
  EXPECT_EQ(buffer->FrequencyGet(), 44100u);
  start = capture.At([&] { buffer->Play(false); });
  out = capture.Output(start + 1000);
  EXPECT_EQ(DiskAudioCapture::Peak(out, start, start + 100), 16384);
  EXPECT_EQ(DiskAudioCapture::Peak(out, start + 100, start + 1000), 0);
}

TEST(AudioMixer, MixSaturates) {
  DiskAudioCapture capture;
  std::string loud = WavePcmConstant(4410, 2, 30000);
  std::string low = WavePcmConstant(4410, 2, -30000);
  auto a = BufferWith({}, loud);
  auto b = BufferWith({}, loud);
  auto c = BufferWith({}, low);
  auto d = BufferWith({}, low);
  // Both buffers start in one change, so the first frame already holds the sum: 30000 + 30000 is
  // 60000, held at 32767. Wrapped to 16 bits it would come out negative.
  uint64_t start = capture.At([&] {
    a->Play(true);
    b->Play(true);
  });
  std::vector<int16_t> out = capture.Output(start + 2000);
  EXPECT_EQ(out[start * 2], 32767);
  EXPECT_EQ(out[(start + 1999) * 2 + 1], 32767);
  // The swap is a single change too, so no output frame mixes the loud pair with the low one.
  // Their sum of -60000 is held at -32768.
  start = capture.At([&] {
    a->Stop();
    b->Stop();
    c->Play(true);
    d->Play(true);
  });
  out = capture.Output(start + 2000);
  EXPECT_EQ(out[start * 2], -32768);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

// A stream's writer holds the buffer at what it has written: silence after it, the count waits.
TEST(AudioMixer, PlayLimitHoldsTheBufferAndItsPlayedCount) {
  // The buffer has 1024 frames and loops, so without the limit the 3000 frames examined would be
  // full of sound. Frame 299 is the last one heard, and the played count stops at 300 although the
  // buffer is still playing.
  DiskAudioCapture capture;
  constexpr int16_t kLevel = 1000;
  auto buffer = DiskAudioCapture::ConstantBuffer(kLevel, 4096);
  ASSERT_NE(buffer, nullptr);
  buffer->PlayLimitSet(300);
  const uint64_t start = capture.At([&] { buffer->Play(true); });
  const std::vector<int16_t> output = capture.Output(start + 3000);
  EXPECT_EQ(output[(start + 299) * 2], kLevel);
  EXPECT_EQ(DiskAudioCapture::Peak(output, start + 300, start + 3000), 0);
  EXPECT_EQ(buffer->PlayedFramesGet(), 300u);
  // Lifting the limit is enough to go on from where the buffer was held; no new Play is needed.
  const uint64_t resumed = capture.At([&] { buffer->PlayLimitSet(UINT64_MAX); });
  EXPECT_EQ(capture.Output(resumed + 1)[resumed * 2], kLevel);
}

}  // namespace
}  // namespace tarn
