#pragma once

// Scripts whose sounds are heard on SDL's disk driver: a game folder, the DirectSound mode on
// the disk mixer (lined up while nothing plays) and a text window kit to run the scripts. At the
// end the sounds go and the mode is set back.

#include <gtest/gtest.h>

#include "platform/audio_mixer.h"
#include "script/script_context.h"
#include "sound/disk_audio_capture.h"
#include "sound/sound_lock.h"
#include "sound/sound_system.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {

struct DiskSoundKit {
  DiskSoundKit() {
    // A mixer left open on another driver would keep the disk file empty.
    AudioMixerClose();
    EXPECT_TRUE(SoundSystemStart(kSoundModeDirectSound));
    capture.Sync();
  }
  ~DiskSoundKit() {
    {
      SoundLockGuard guard(SoundLock());
      kit.context->sound_manager.Clear();
    }
    DirectSoundStop();
    SoundSystemStart(kSoundModePlaySound);
  }
  DiskSoundKit(const DiskSoundKit&) = delete;
  DiskSoundKit& operator=(const DiskSoundKit&) = delete;

  TempGameFolder folder;
  DiskAudioCapture capture{false};
  TextWindowKit kit;
};

}  // namespace tarn
