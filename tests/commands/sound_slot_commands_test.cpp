#include "commands/sound_slot_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "script/script_context.h"
#include "shell/system_environment.h"
#include "sound/sound_lock.h"
#include "sound/sound_object.h"
#include "sound/sound_system.h"
#include "support/disk_sound_kit.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

// Voices are those of sound group 1, and a click wait passes at once in skip mode and, so set,
// leaves the voice playing; the settings go back when the object goes.
class VoicedPages {
 public:
  explicit VoicedPages(ScriptContext& context)
      : environment_(SystemEnvironmentGet()),
        key_in_sound_stop_(environment_.default_key_in_sound_stop) {
    context.history_voice_groups[0] = 1;
    context.history_voice_group_count = 1;
    environment_.skip_mode = 1;
    environment_.default_key_in_sound_stop = 1;
  }
  ~VoicedPages() {
    environment_.skip_mode = 0;
    environment_.default_key_in_sound_stop = key_in_sound_stop_;
  }
  VoicedPages(const VoicedPages&) = delete;
  VoicedPages& operator=(const VoicedPages&) = delete;

 private:
  SystemEnvironment& environment_;
  const int32_t key_in_sound_stop_;
};

// Sound commands run by scripts against the kit's context, on the mixer (dummy driver).
class SoundSlotCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    // Two seconds of tone: it is still heard while the tests look at it.
    folder.Write("tone.wav", WaveImageBuild({}, WavePcmConstant(88200, 2, 8000)));
    folder.Write("a.wav", WaveImageBuild({}, WavePcmConstant(88200, 2, 8000)));
    folder.Write("b.wav", WaveImageBuild({}, WavePcmConstant(88200, 2, 8000)));
    ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
  }
  void TearDown() override {
    {
      SoundLockGuard guard(SoundLock());
      kit.context->sound_manager.Clear();
    }
    SoundSystemStart(kSoundModePlaySound);
  }

  // Runs the script with the wait-skip policy of its frame.
  void Run(const std::string& script, int32_t policy = 1) {
    ASSERT_TRUE(kit.Load(script));
    kit.context->current_frame->wait_skip_policy = policy;
    ASSERT_TRUE(kit.Run());
  }
  int32_t Flag(int i) { return kit.context->flags[size_t(i)]; }
  SoundObject* Sound(int32_t n) { return kit.context->sound_manager.SoundFind(n); }

  TempGameFolder folder;
  TextWindowKit kit;
};

TEST_F(SoundSlotCommandsTest, SilencedNumbersFillHolesAndNegativeNumbersAreNeverListed) {
  Run("SoundSilentSet(5, 1) SoundSilentSet(6, 1) SoundSilentSet(5, 0) SoundSilentSet(7, 1)\n"
      "SoundSilentSet(-1, 1) SoundSilentSet(6, 1)\n"
      "Flag[0] = SoundSilentGet(5) Flag[1] = SoundSilentGet(6) Flag[2] = SoundSilentGet(-1)\n");
  EXPECT_EQ(SystemEnvironmentGet().silenced_sounds, (std::vector<int32_t>{7, 6}));
  EXPECT_EQ(Flag(0), 0);
  EXPECT_EQ(Flag(1), 1);
  EXPECT_EQ(Flag(2), 0);
}

TEST_F(SoundSlotCommandsTest, PlayCheckTellsLoopingFromOnceAndASilencedSoundIsOnlyNamed) {
  Run("SoundPlayLoop(1, \"tone.wav\") SoundPlay(2, \"tone.wav\")\n"
      "SoundSilentSet(3, 1) SoundPlay(3, \"tone.wav\")\n"
      "Flag[0] = SoundPlayCheck(1) Flag[1] = SoundPlayCheck(2) Flag[2] = SoundPlayCheck(3)\n"
      "Flag[3] = SoundPlayCheck(9) Flag[4] = SoundLoopGet(1)\n"
      "SoundSilentSet(3, 0) SoundPlay(3) Flag[5] = SoundPlayCheck(3)\n");
  EXPECT_EQ(Flag(0), 4);
  EXPECT_EQ(Flag(1), 1);
  EXPECT_EQ(Flag(2), 0);
  EXPECT_EQ(Flag(3), 0);
  EXPECT_EQ(Flag(4), 1);
  // Named while silenced, so that the plain play loads and plays it.
  EXPECT_EQ(Flag(5), 1);
}

TEST_F(SoundSlotCommandsTest, SkippingMutesOnlyTheGroupsThatSaySo) {
  struct Case {
    const char* what;
    int32_t flags;
    int32_t policy;
    int32_t heard;
  };
  const Case cases[] = {
      {"flags 2 while skipping", 2, 1, 0},
      {"flags 4 while skipping", 4, 1, 1},
      {"policy 0 never mutes", 2, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SystemEnvironmentGet().skip_mode = 1;
    Run("SoundGroupSet(0, 3, 3) SoundGroupAutomodeSkipSet(0, " + std::to_string(c.flags) +
            ")\nSoundPlay(3, \"tone.wav\") Flag[0] = SoundPlayCheck(3)\n",
        c.policy);
    EXPECT_EQ(Flag(0), c.heard);
    ASSERT_NE(Sound(3), nullptr);
    EXPECT_EQ(Sound(3)->name, "tone.wav");
    SystemEnvironmentGet().skip_mode = 0;
  }
}

TEST_F(SoundSlotCommandsTest, ADeleteFadeOfNothingKeepsTheSoundToPlayAgain) {
  Run("SoundPlay(4, \"tone.wav\") SoundDeleteToFade(4, 0) Flag[0] = SoundPlayCheck(4)\n"
      "SoundPlay(4) Flag[1] = SoundPlayCheck(4)\n"
      "SoundStopToFade(4, -50) Flag[2] = SoundPlayCheck(4)\n");
  EXPECT_EQ(Flag(0), 0);
  EXPECT_EQ(Flag(1), 1);
  // A negative time is no time.
  EXPECT_EQ(Flag(2), 0);
}

TEST_F(SoundSlotCommandsTest, VoicesOfTheHistoryGroupsAreNotedAndTheFirstVoiceCutsTheLast) {
  ScriptContext& context = *kit.context;
  {
    const VoicedPages voiced(context);
    Run("SoundGroupSet(1, 10, 19) SoundGroupAutomodeSkipSet(1, 4)\n"
        "SoundPlay(10, \"a.wav\")\nKeyWait()\nSoundPlay(11, \"b.wav\")\n");
  }
  EXPECT_EQ(context.wait_passed, 0);
  EXPECT_EQ(context.pending_voice_text, "a.wav\tb.wav");
  ASSERT_NE(Sound(10), nullptr);
  // The first voice after the click wait fades the last page's voice out.
  EXPECT_EQ(Sound(10)->stop_after_fade, 1);
  Run("SoundPlay(12, \"a.wav\")\n");
  EXPECT_EQ(Sound(11)->stop_after_fade, 0);
  // A system script's voices are not the page's.
  context.pending_voice_text.clear();
  ASSERT_TRUE(kit.Load("SoundPlay(13, \"b.wav\")\n"));
  context.current_frame->system_script = 1;
  ASSERT_TRUE(kit.Run());
  EXPECT_EQ(context.pending_voice_text, "");
}

TEST_F(SoundSlotCommandsTest, ABlockingStopEndsWithItsFadeOrAtAQuitRequest) {
  Run("SoundPlayLoop(6, \"tone.wav\") SoundStop(6, 200)\n", 0);
  EXPECT_EQ(Sound(6)->StatusGet(), kSoundStatusStopped);

  Run("SoundPlayLoop(5, \"tone.wav\")\n");
  SystemEnvironment& environment = SystemEnvironmentGet();
  const auto start = std::chrono::steady_clock::now();
  std::thread quitter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    environment.quit_request = 1;
  });
  ASSERT_TRUE(kit.Load("SoundStop(5, 60000)\n"));
  kit.context->current_frame->wait_skip_policy = 0;
  kit.Run();
  quitter.join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  ASSERT_NE(Sound(5), nullptr);
  EXPECT_EQ(Sound(5)->StatusGet(), kSoundStatusStopped);
  environment.quit_request = 0;
}

TEST_F(SoundSlotCommandsTest, PlayWaitWaitsOutAVoiceButNeverALoopAndEndsAtAQuitRequest) {
  folder.Write("short.wav", WaveImageBuild({}, WavePcmConstant(22050, 2, 8000)));
  folder.Write("long.wav", WaveImageBuild({}, WavePcmConstant(44100 * 120, 2, 8000)));
  Run("SoundPlayLoop(1, \"tone.wav\") SoundPlay(2, \"short.wav\")\n"
      "SoundPlayWait(1) SoundPlayWait(9) SoundPlayWait(2)\n"
      "Flag[0] = SoundPlayCheck(2) Flag[1] = SoundPlayCheck(1)\n");
  EXPECT_EQ(Flag(0), 0);
  EXPECT_EQ(Flag(1), 4);

  Run("SoundPlay(3, \"long.wav\")\n");
  SystemEnvironment& environment = SystemEnvironmentGet();
  std::thread quitter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    environment.quit_request = 1;
  });
  ASSERT_TRUE(kit.Load("SoundPlayWait(3)\n"));
  kit.Run();
  quitter.join();
  environment.quit_request = 0;
  EXPECT_EQ(Sound(3)->StatusGet(), kSoundStatusPlaying);
}

// What is left to the timer and to the next new slot once the commands return.
TEST_F(SoundSlotCommandsTest, FadesAndOneOnlySoundsEndAfterTheCommands) {
  folder.Write("short.wav", WaveImageBuild({}, WavePcmConstant(4410, 2, 8000)));
  const auto until_silent = [&](const std::string& checks) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    do {
      Run("Flag[0] = " + checks + "\n");
      if (Flag(0) == 0) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  };
  Run("SoundPlayLoop(1, \"tone.wav\") SoundVolumeToFade(1, 300, -5)\n");
  // A negative time is the value at once.
  EXPECT_EQ(Sound(1)->volume, 300);

  Run("SoundPlayOneOnly(4, \"short.wav\") SoundPlay(5, \"short.wav\")\n");
  ASSERT_TRUE(until_silent("SoundPlayCheck(4) + SoundPlayCheck(5)"));
  // The next new slot purges the one-only sound that has ended, and only that one.
  Run("SoundLoad(6, \"tone.wav\")\n");
  EXPECT_EQ(Sound(4), nullptr);
  EXPECT_NE(Sound(5), nullptr);

  // A fade out of everything that plays, loops too.
  Run("SoundStopALL()\n");
  EXPECT_TRUE(until_silent("SoundPlayCheck(1)"));
}

TEST_F(SoundSlotCommandsTest, GroupCommandsAnswerWhatTheyHold) {
  Run("Flag[0] = SoundGroupVolumeSet(2, 400) Flag[1] = SoundGroupVolumeGet(2)\n"
      "Flag[2] = SoundGroupSilentSet(2, 1) Flag[3] = SoundGroupSilentGet(2)\n"
      "Flag[4] = SoundGroupAutomodeSkipSet(40, 3) Flag[5] = SoundGroupVolumeGet()\n");
  EXPECT_EQ(Flag(0), 400);
  EXPECT_EQ(Flag(1), 400);
  EXPECT_EQ(Flag(2), 1);
  EXPECT_EQ(Flag(3), 1);
  EXPECT_EQ(Flag(4), 0);
  EXPECT_EQ(Flag(5), 0);
}

// What the disk driver writes while a sound still heard is replaced.
class SoundSlotOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    sound.folder.Write("old.wav", WaveImageBuild({}, WavePcmConstant(44100 * 60, 2, 8000)));
    sound.folder.Write("new.wav", WaveImageBuild({}, WavePcmConstant(44100 * 60, 2, 3000)));
  }

  DiskSoundKit sound;
  TextWindowKit& kit = sound.kit;
  DiskAudioCapture& capture = sound.capture;
};

TEST_F(SoundSlotOutputTest, ASoundStillHeardGoesOnForAMomentThenTheNewFileAlone) {
  ASSERT_TRUE(kit.LoadAndRun("SoundPlay(3, \"old.wav\")"));
  const uint64_t before = capture.At([] {});
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(kit.LoadAndRun("SoundPlay(3, \"new.wav\")"));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
  const uint64_t after = capture.At([] {});
  const std::vector<int16_t> output = capture.Output(after + 4410);
  // The old level up to the change (a gap of silence may come between), then the new one
  // alone: never both, never a fade.
  uint64_t frame = before;
  while (frame < after && output[frame * 2] == 8000) ++frame;
  while (frame < after && output[frame * 2] == 0) ++frame;
  const uint64_t first_new = frame;
  while (frame < after + 4410 && output[frame * 2] == 3000) ++frame;
  EXPECT_EQ(frame, after + 4410) << "frame " << frame << " is " << output[frame * 2]
                                 << "; the new file began at " << first_new;
}

// Heard: the last page's voice (a minute long) until the click wait, then the first voice after it
// alone. The cut's fade is too short and too steep to be heard in the mixer's blocks.
TEST_F(SoundSlotOutputTest, TheFirstVoiceAfterAClickWaitIsHeardWithoutTheLastOne) {
  uint64_t after = 0;
  {
    const VoicedPages voiced(*kit.context);
    ASSERT_TRUE(kit.LoadAndRun(
        "SoundGroupSet(1, 10, 19) SoundGroupAutomodeSkipSet(1, 4)\nSoundPlay(10, \"old.wav\")\n"));
    const uint64_t heard = capture.At([] {}) + 4410;
    EXPECT_EQ(capture.Output(heard)[(heard - 1) * 2], 8000) << "the last voice is not heard alone";
    ASSERT_TRUE(kit.LoadAndRun("KeyWait()\nSoundPlay(11, \"new.wav\")\n"));
    after = capture.At([] {});
  }
  // A second past the commands: the short fade is over however busy the machine.
  const uint64_t end = after + 44100;
  const std::vector<int16_t> output = capture.Output(end);
  for (uint64_t frame = end - 4410; frame < end; ++frame) {
    ASSERT_EQ(output[frame * 2], 3000) << "frame " << frame << ": the new voice is not alone";
  }
}

}  // namespace
}  // namespace tarn
