/*
 * Checks how locking the session or losing the console pauses the sounds of a script context, and
 * what plays again afterwards. The fixture starts three sounds, and the tests feed session events
 * to the handler and read back each sound's status and playing mark. The pause state is global and
 * the fixture does not reset it, so each test follows a loss with the matching return.
 */
#include "shell/session_change.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/audio_mixer.h"
#include "platform/session_watch.h"
#include "platform/win_constants.h"
#include "script/script_context.h"
#include "shell/system_environment.h"
#include "sound/sound_system.h"
#include "support/temp_game_folder.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

// A looping sound (1), a one-shot (2) and a silenced looping sound (3), all playing, of a
// context that stands for the running one.
class SessionChangeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Long enough that the one-shot is still playing when the session goes.
    folder.Write("long.wav", WaveImageBuild({}, WavePcmConstant(44100 * 20, 2, 1000)));
    ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
    for (int32_t id : {1, 2, 3}) {
      SoundObject* sound = context->sound_manager.SoundCreate(id);
      ASSERT_TRUE(sound->Load("long.wav"));
      // Sounds 1 and 3 loop and sound 2 plays once.
      ASSERT_TRUE(sound->Play(id != 2));
    }
    // Set after the sounds have started, so sound 3 is silenced while it is already playing.
    SystemEnvironmentGet().silenced_sounds = {3};
  }
  void TearDown() override {
    // The sounds belong to the context, so they are destroyed before the sound mode changes and
    // the mixer closes.
    context.reset();
    SoundSystemStart(kSoundModePlaySound);
    AudioMixerClose();
    SystemEnvironmentGet().silenced_sounds.clear();
  }
  SoundObject& Sound(int32_t id) { return *context->sound_manager.SoundFind(id); }

  TempGameFolder folder;
  std::unique_ptr<ScriptContext> context = std::make_unique<ScriptContext>();
};

TEST_F(SessionChangeTest, LockPausesTheSoundsAndUnlockPlaysOnlyTheLoopingOnesAgain) {
  SessionChangeHandle(context.get(), WTS_SESSION_LOCK);
  EXPECT_EQ(SessionChangeStateGet().paused, 1);
  EXPECT_EQ(Sound(1).StatusGet(), kSoundStatusStopped);
  EXPECT_EQ(Sound(1).playing, 1);  // suspended: still marked as playing
  // The one-shot loses its mark at the lock, and the unlock leaves it stopped.
  EXPECT_EQ(Sound(2).playing, 0);
  EXPECT_EQ(Sound(2).StatusGet(), kSoundStatusStopped);

  SessionChangeHandle(context.get(), WTS_SESSION_UNLOCK);
  EXPECT_EQ(SessionChangeStateGet().paused, 0);
  EXPECT_EQ(Sound(1).StatusGet(), kSoundStatusLooping);
  EXPECT_EQ(Sound(1).volume, kSoundVolumeMax);
  EXPECT_EQ(Sound(2).StatusGet(), kSoundStatusStopped);
  // A silenced sound stays quiet and is no longer marked as playing.
  EXPECT_EQ(Sound(3).StatusGet(), kSoundStatusStopped);
  EXPECT_EQ(Sound(3).playing, 0);
}

TEST_F(SessionChangeTest, AnUnlockWhileTheConsoleIsAwayWaitsForTheConnect) {
  SessionChangeHandle(context.get(), WTS_CONSOLE_DISCONNECT);
  SessionChangeHandle(context.get(), WTS_SESSION_LOCK);  // already paused: nothing more
  // The lock is over but the console is still away, so the pause holds until the connect ends the
  // second reason too.
  SessionChangeHandle(context.get(), WTS_SESSION_UNLOCK);
  EXPECT_EQ(SessionChangeStateGet().paused, 1);
  EXPECT_EQ(Sound(1).StatusGet(), kSoundStatusStopped);
  SessionChangeHandle(context.get(), WTS_CONSOLE_CONNECT);
  EXPECT_EQ(SessionChangeStateGet().console_disconnected, 0);
  EXPECT_EQ(Sound(1).StatusGet(), kSoundStatusLooping);
  EXPECT_EQ(Sound(2).playing, 0);
}

TEST_F(SessionChangeTest, WithoutARunningContextOnlyTheStateChanges) {
  SessionChangeHandle(nullptr, WTS_SESSION_LOCK);
  EXPECT_EQ(SessionChangeStateGet().paused, 1);
  // The handler reaches sounds only through the context it is given, so with null this one plays
  // on while the paused flag changes.
  EXPECT_EQ(Sound(1).StatusGet(), kSoundStatusLooping);
  SessionChangeHandle(nullptr, WTS_SESSION_UNLOCK);
  EXPECT_EQ(SessionChangeStateGet().paused, 0);
}

TEST(SessionWatchTest, WithoutASystemBusThereIsNothingToHear) {
  // The socket path does not exist, so connecting to the bus fails. Unregistering must still be
  // possible after the failed registration, and the variable is removed so that later tests do not
  // inherit it.
  setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/tarn-test-bus", 1);
  EXPECT_FALSE(SessionNotificationRegister(kNoWindow));
  SessionNotificationUnregister();
  unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
}

}  // namespace
}  // namespace tarn
