// The sample game's music scene (examples/demo/music.txt, built as music.tns) run against the
// disk driver: the streamed music is heard, lowered while a voice speaks, raised after it and
// faded out at the end. Waits are for the mixer's state or for output frames, never for time.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "script/script_context.h"
#include "sound/direct_sound_object.h"
#include "sound/sound_lock.h"
#include "support/disk_sound_kit.h"
#include "support/ogg_file_maker.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

constexpr int32_t kMusic = 1, kMusicGroup = 0, kVoice = 100;
constexpr uint64_t kLook = 4410;  // a tenth of a second of output

class SampleMusicTest : public testing::Test {
 protected:
  void SetUp() override { Copy("music.tns"); }

  void Copy(const std::string& name) {
    const auto demo = std::filesystem::path(TARN_BINARY_DIR) / "examples/demo";
    std::filesystem::copy_file(demo / name, folder.path() / name);
  }
  void Run(const std::string& script) { ASSERT_TRUE(kit.LoadAndRun(script)); }
  SoundManager& Manager() { return kit.context->sound_manager; }

  // Waits (a minute at most) until the music group stands at `volume` with no fade running.
  bool MusicGroupReaches(int32_t volume) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        SoundLockGuard guard(SoundLock());
        const SoundGroup* group = Manager().Group(kMusicGroup);
        if (group->volume == volume && group->fade_step == 0.0) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // The loudest sample of the next tenth of a second of output.
  int PeakFromNow() {
    const uint64_t from = capture.At([] {});
    return DiskAudioCapture::Peak(capture.Output(from + kLook), from, from + kLook);
  }
  int32_t PlayCheck(int32_t n) {
    Run("Flag[0] = SoundPlayCheck(" + std::to_string(n) + ")");
    return kit.context->flags[0];
  }

  DiskSoundKit sound;
  TempGameFolder& folder = sound.folder;
  DiskAudioCapture& capture = sound.capture;
  TextWindowKit& kit = sound.kit;
};

TEST_F(SampleMusicTest, TheMusicIsLoweredUnderAVoiceRaisedAfterItAndFadedOutAtTheEnd) {
  folder.Write("music.ogg", OggToneMake({.seconds = 2.0, .amplitude = 0.5}));
  // A voice of silence: what is heard while it plays is the music alone.
  folder.Write("quiet.wav", WaveImageBuild({}, WavePcmConstant(44100 * 120, 2, 0)));
  Run("ScriptCall(\"music.tns\", MusicIn)");
  {
    SoundLockGuard guard(SoundLock());
    auto* music = static_cast<DirectSoundObject*>(Manager().SoundFind(kMusic));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->is_stream, 1u);
    // Faded in from silence.
    EXPECT_GT(Manager().Group(kMusicGroup)->fade_step, 0.0);
  }
  EXPECT_EQ(PlayCheck(kMusic), 4);

  ASSERT_TRUE(MusicGroupReaches(1000));
  const int full = PeakFromNow();
  EXPECT_GT(full, 12000);

  Run("SoundPlay(100, \"quiet.wav\")");
  ASSERT_TRUE(MusicGroupReaches(850));
  const int lowered = PeakFromNow();
  // 15 dB down.
  EXPECT_LT(lowered, full / 3);
  EXPECT_GT(lowered, full / 10);

  Run("SoundStop(100, 0)");
  ASSERT_TRUE(MusicGroupReaches(1000));
  EXPECT_GT(PeakFromNow(), full * 9 / 10);

  Run("ScriptCall(\"music.tns\", MusicOut)");
  EXPECT_EQ(PlayCheck(kMusic), 0);
  EXPECT_EQ(Manager().restrain_volume, kSoundRestrainOff);
  EXPECT_EQ(PeakFromNow(), 0);
}

// The generated files: the Ogg music streams, the WAV voice plays to its end and is noted for the
// page, and the music comes back up after it.
TEST_F(SampleMusicTest, TheSampleGamesOwnMusicAndVoicePlay) {
  Copy("music.ogg");
  Copy("voice.wav");
  Run("ScriptCall(\"music.tns\", MusicIn) SoundPlay(100, \"voice.wav\")");
  {
    SoundLockGuard guard(SoundLock());
    auto* music = static_cast<DirectSoundObject*>(Manager().SoundFind(kMusic));
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->is_stream, 1u);
  }
  EXPECT_EQ(PlayCheck(kMusic), 4);
  EXPECT_EQ(PlayCheck(kVoice), 1);
  EXPECT_EQ(kit.context->pending_voice_text, "voice.wav");
  EXPECT_GT(PeakFromNow(), 1000);

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (PlayCheck(kVoice) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(PlayCheck(kVoice), 0);
  EXPECT_TRUE(MusicGroupReaches(1000));
  EXPECT_EQ(PlayCheck(kMusic), 4);
}

// The buttons' tones load under the numbers their areas name.
TEST_F(SampleMusicTest, TheButtonsTonesLoad) {
  Copy("hover.wav");
  Copy("click.wav");
  Run("SoundLoad(900, \"hover.wav\") SoundLoad(901, \"click.wav\")");
  SoundLockGuard guard(SoundLock());
  for (int32_t id : {900, 901}) {
    auto* tone = static_cast<DirectSoundObject*>(Manager().SoundFind(id));
    ASSERT_NE(tone, nullptr) << id;
    EXPECT_NE(tone->buffer, nullptr) << id;
  }
}

}  // namespace
}  // namespace tarn
