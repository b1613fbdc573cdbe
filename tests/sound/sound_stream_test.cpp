#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <future>
#include <thread>

#include "sound/direct_sound_object.h"
#include "sound/disk_audio_capture.h"
#include "sound/play_sound_object.h"
#include "sound/sound_manager.h"
#include "sound/sound_stream_thread.h"
#include "sound/sound_system.h"
#include "sound/sound_timer_thread.h"
#include "support/ogg_file_maker.h"
#include "support/temp_game_folder.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

std::string PcmOf(const std::string& ogg) {
  WaveFormat format;
  std::vector<uint8_t> pcm;
  EXPECT_TRUE(
      OggPcmDecode({reinterpret_cast<const uint8_t*>(ogg.data()), ogg.size()}, &format, &pcm));
  return std::string(pcm.begin(), pcm.end());
}

// Runs a step that could loop for ever on its own thread: a hang fails the test and ends the
// program instead of stalling the whole run.
template <typename F>
void WithinAMinute(const char* what, F&& step) {
  std::packaged_task<void()> task(std::forward<F>(step));
  std::future<void> done = task.get_future();
  std::thread(std::move(task)).detach();
  if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) return;
  ADD_FAILURE() << what << " never returned";
  std::fflush(nullptr);
  std::_Exit(1);
}

// Streams in a game folder of short mono Ogg files: each half of a stream buffer holds many of
// them, so the seams between entries fall inside the halves.
class SoundStreamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    intro_ogg = new std::string(
        OggToneMake({.seconds = 0.3, .rate = 22050, .channels = 1, .hz = 441, .amplitude = 0.3}));
    loop_ogg = new std::string(
        OggToneMake({.seconds = 0.2, .rate = 22050, .channels = 1, .hz = 882, .amplitude = 0.6}));
  }
  static void TearDownTestSuite() {
    delete intro_ogg;
    delete loop_ogg;
  }

  void SetUp() override {
    folder.Write("intro.ogg", *intro_ogg);
    folder.Write("loop.ogg", *loop_ogg);
    folder.Write("junk.ogg", "OggS" + std::string(3000, '\x33'));
    folder.Write("headers.ogg", OggHeaderPagesOnly(*intro_ogg));
    folder.Write("tone.wav", WaveImageBuild({}, WavePcmConstant(1000, 2, 500)));
    ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
  }
  void TearDown() override {
    manager.reset();
    DirectSoundStop();
    SoundSystemStart(kSoundModePlaySound);
  }

  DirectSoundObject* Stream(int32_t id, const std::string& name, int32_t loop_start = 0) {
    auto* sound = static_cast<DirectSoundObject*>(manager->SoundCreate(id));
    SoundTimerUnregister(manager.get());
    EXPECT_TRUE(sound->LoadStream(name, loop_start)) << name;
    return sound;
  }

  // The stream thread is stopped and the play cursor moved by hand: Play writes the first half
  // and each NextHalf the one after.
  std::string PlayHeld(DirectSoundObject* sound, bool loop) {
    SoundStreamThreadStop();
    WithinAMinute("Play", [&] { sound->Play(loop); });
    if (!sound->buffer) return {};
    sound->buffer->Stop();
    return std::string(sound->data.begin(), sound->data.end());
  }
  std::string NextHalf(DirectSoundObject* sound) {
    sound->buffer->PositionSet((sound->last_play_position + 4) % kStreamBufferSize);
    WithinAMinute("StreamRefill", [&] { sound->StreamRefill(); });
    return std::string(sound->data.begin(), sound->data.end());
  }

  static inline std::string* intro_ogg = nullptr;
  static inline std::string* loop_ogg = nullptr;
  TempGameFolder folder;
  DiskAudioCapture capture{false};
  std::unique_ptr<SoundManager> manager = std::make_unique<SoundManager>();
};

TEST_F(SoundStreamTest, FileListsPlayOnAtTheirLoopStart) {
  const std::string intro = PcmOf(*intro_ogg);
  const std::string loop = PcmOf(*loop_ogg);
  const std::string silence(kStreamBufferSize, '\0');
  auto repeat = [](std::initializer_list<std::string> head, const std::string& tail) {
    std::string out;
    for (const std::string& part : head) out += part;
    while (out.size() < kStreamBufferSize) out += tail;
    return out.substr(0, kStreamBufferSize);
  };
  struct Case {
    const char* name;
    int32_t loop_start;
    bool loop;
    std::string expected;  // the first two halves
  } cases[] = {
      {"intro.ogg\tloop.ogg", 1, true, repeat({intro}, loop)},
      {"intro.ogg\tloop.ogg", 0, true, repeat({}, intro + loop)},
      {"intro.ogg\tloop.ogg", 9, true, repeat({intro}, loop)},
      {"intro.ogg\tloop.ogg", -3, true, repeat({}, intro + loop)},
      {"loop.ogg", 0, true, repeat({}, loop)},
      // Entries that give nothing are passed over; a cycle without a byte is silence.
      {"intro.ogg\tmissing.ogg", 0, true, repeat({}, intro)},
      {"intro.ogg\tmissing.ogg", 1, true, repeat({intro}, silence)},
      {"intro.ogg\tjunk.ogg", 1, true, repeat({intro}, silence)},
      {"intro.ogg\ttone.wav", 1, true, repeat({intro}, silence)},
      {"intro.ogg\theaders.ogg", 1, true, repeat({intro}, silence)},
      // Without the loop flag the stream ends with its current entry.
      {"intro.ogg\tloop.ogg", 1, false, repeat({intro}, silence)},
  };
  int32_t id = 1;
  for (const Case& c : cases) {
    DirectSoundObject* sound = Stream(id++, c.name, c.loop_start);
    std::string heard = PlayHeld(sound, c.loop);
    heard += NextHalf(sound);
    ASSERT_EQ(heard.size(), kStreamBufferSize) << c.name;
    auto first_difference =
        std::mismatch(heard.begin(), heard.end(), c.expected.begin()).first - heard.begin();
    EXPECT_EQ(first_difference, ptrdiff_t(heard.size())) << c.name << " from " << c.loop_start;
  }
}

TEST_F(SoundStreamTest, NonLoopingStreamEndsOneSilentHalfAfterItsSamples) {
  DirectSoundObject* sound = Stream(1, "intro.ogg");
  const std::string intro = PcmOf(*intro_ogg);
  for (int round = 0; round < 2; ++round) {
    // The end has been played before: Play starts the entry and the count again.
    std::string first = PlayHeld(sound, false);
    EXPECT_EQ(first.substr(0, intro.size()), intro) << round;
    EXPECT_EQ(sound->silent_refills, 0);
    EXPECT_EQ(sound->stream_ended, 0);
    EXPECT_EQ(NextHalf(sound), std::string(kStreamHalfSize, '\0'));
    EXPECT_EQ(sound->silent_refills, 1);
    EXPECT_EQ(sound->playing, 1);
    NextHalf(sound);
    EXPECT_EQ(sound->stream_ended, 1);
    EXPECT_EQ(sound->playing, 0);
    EXPECT_EQ(sound->buffer->VolumeGet(), kAudioVolumeMin);
  }
}

TEST_F(SoundStreamTest, SingleEntryThatDecodesToNothingDoesNotHang) {
  auto* sound = static_cast<DirectSoundObject*>(manager->SoundCreate(1));
  // The headers open: a stream of no samples.
  ASSERT_TRUE(sound->LoadStream("headers.ogg", 0));
  EXPECT_EQ(PlayHeld(sound, true), std::string(kStreamHalfSize, '\0'));
  EXPECT_EQ(NextHalf(sound), std::string(kStreamHalfSize, '\0'));
}

TEST_F(SoundStreamTest, LoadStreamRefusesWhatCannotStream) {
  for (const char* name : {"missing.ogg", "tone.wav", "junk.ogg", "", "\tintro.ogg"}) {
    auto* sound = static_cast<DirectSoundObject*>(manager->SoundCreate(2));
    EXPECT_FALSE(sound->LoadStream(name, 0)) << name;
    EXPECT_EQ(sound->buffer, nullptr) << name;
    EXPECT_EQ(sound->decoder, nullptr) << name;
    EXPECT_TRUE(sound->file_image.empty()) << name;
    // Kept for the save: the caller loads the same name as a static sound.
    EXPECT_EQ(sound->stream_flag, 1) << name;
    EXPECT_EQ(sound->name, name);
  }
  // Sound 0 is never played by this class.
  auto* zero = static_cast<DirectSoundObject*>(manager->SoundCreate(0));
  EXPECT_FALSE(zero->LoadStream("intro.ogg", 0));
  EXPECT_EQ(zero->buffer, nullptr);
}

TEST_F(SoundStreamTest, StaticSoundsDecodeOggWhole) {
  const std::string intro = PcmOf(*intro_ogg);
  auto* whole = static_cast<DirectSoundObject*>(manager->SoundCreate(1));
  ASSERT_TRUE(whole->Load("intro.ogg"));
  EXPECT_EQ(std::string(whole->data.begin(), whole->data.end()), intro);
  // A list of an Ogg and a WAVE file: one buffer in the format of the last.
  auto* joined = static_cast<DirectSoundObject*>(manager->SoundCreate(2));
  ASSERT_TRUE(joined->Load("intro.ogg\ttone.wav"));
  EXPECT_EQ(joined->data.size(), intro.size() + 4000);
  EXPECT_EQ(joined->buffer->Format().channels, 2);

  // The PlaySound class hands the service a WAVE image.
  PlaySoundObject zero;
  ASSERT_TRUE(zero.Load("intro.ogg"));
  ASSERT_EQ(zero.data.size(), kOggWaveHeaderSize + intro.size());
  EXPECT_EQ(std::string(zero.data.begin(), zero.data.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(zero.data.begin() + kOggWaveHeaderSize, zero.data.end()), intro);
}

TEST_F(SoundStreamTest, TheThreadTakesAnyNumberOfStreams) {
  SoundStreamThread& thread = SoundStreamThreadGet();
  std::vector<std::unique_ptr<DirectSoundObject>> idle;
  for (int i = 0; i < 70; ++i) {
    idle.push_back(std::make_unique<DirectSoundObject>());
    idle.back()->id = 100 + i;
    thread.Register(idle.back().get());
  }
  DirectSoundObject* sound = Stream(1, "intro.ogg\tloop.ogg", 1);
  ASSERT_TRUE(sound->Play(true));
  EXPECT_EQ(thread.StreamCount(), 71u);

  // The cursor moved into the half after the last refill: the thread writes the next one.
  uint32_t written;
  {
    RecursiveLockGuard held(thread.lock);
    sound->buffer->Stop();
    written = sound->write_offset;
    sound->buffer->PositionSet((sound->last_play_position + 4) % kStreamBufferSize);
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    {
      RecursiveLockGuard held(thread.lock);
      if (sound->write_offset != written) break;
    }
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the thread never refilled";
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  for (auto& other : idle) thread.Unregister(other.get());
  EXPECT_EQ(thread.StreamCount(), 1u);
  manager->SoundDelete(1);
  EXPECT_EQ(thread.StreamCount(), 0u);
}

TEST_F(SoundStreamTest, LongStreamIsHeardWholeWithoutGapsThenEnds) {
  constexpr uint32_t kFrames = 44100 * 5;  // longer than the 3.6 s buffer
  constexpr int kAmplitude = 16384;
  folder.Write("long.ogg", OggToneMake({.seconds = 5.0, .amplitude = 0.5}));
  DirectSoundObject* sound = Stream(1, "long.ogg");
  uint64_t before = capture.At([] {});
  ASSERT_TRUE(sound->Play(false));
  // Play decodes the first half before the buffer starts, which takes its time on a busy
  // machine: the stream is heard from a frame no later than this one.
  uint64_t played = capture.At([] {});
  EXPECT_EQ(sound->StatusGet(), kSoundStatusPlaying);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (sound->StatusGet() != kSoundStatusStopped && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(sound->StatusGet(), kSoundStatusStopped);
  EXPECT_EQ(sound->playing, 0);
  EXPECT_EQ(SoundStreamThreadGet().StreamCount(), 0u);

  uint64_t end = capture.At([] {});
  std::vector<int16_t> out = capture.Output(end);
  uint64_t start = before;
  while (start < end && std::abs(int(out[start * 2])) < 1000) ++start;
  ASSERT_LT(start, played + 44100) << "the stream was never heard";
  // Every stretch of 10 ms holds the tone at its level, to the last one.
  constexpr uint64_t kStretch = 441;
  ASSERT_GE(end, start + kFrames);
  for (uint64_t at = start; at + kStretch <= start + kFrames - kStretch; at += kStretch) {
    int peak = DiskAudioCapture::Peak(out, at, at + kStretch);
    ASSERT_GT(peak, kAmplitude * 3 / 4) << "a gap at frame " << at - start;
  }
  // Then silence until the end.
  EXPECT_LT(DiskAudioCapture::Peak(out, start + kFrames + kStretch, end), 100);
}

}  // namespace
}  // namespace tarn
