/*
 * Picks the output mode at start-up, opens the device it needs and publishes the mode in a
 * process-wide atomic that SoundObjectCreate reads for each new sound. The mode is set to
 * PlaySound before a device is tried and raised only after one has opened, so a failed start
 * leaves a mode that needs no device. Stopping runs the other way: first the threads that work on
 * sounds, then the mixer.
 */
#include "sound/sound_system.h"

#include <atomic>
#include <cstdio>

#include "platform/audio_mixer.h"
#include "platform/message_box.h"
#include "platform/midi_synth.h"
#include "sound/direct_music_object.h"
#include "sound/direct_sound_object.h"
#include "sound/play_sound_object.h"
#include "sound/sound_lock.h"
#include "sound/sound_stream_thread.h"
#include "sound/sound_timer_thread.h"

namespace tarn {

namespace {

std::atomic<uint32_t> sound_mode{kSoundModePlaySound};
std::atomic<bool> direct_sound_device{false};
std::atomic<bool> direct_music_device{false};
std::atomic<int32_t> sound_volume_type{0};

}  // namespace

bool SoundSystemStart(uint32_t requested_mode) {
  SoundLock();
  sound_mode = kSoundModePlaySound;
  bool started = false;
  uint32_t mode = kSoundModePlaySound;
  switch (requested_mode) {
    case 0:
      // The synthesiser fails without its sound font or an open mixer. In the first case the mixer
      // alone can still succeed; when neither starts, mode keeps its PlaySound value and the
      // answer is false.
      if (DirectMusicStart()) {
        mode = kSoundModeDirectMusic;
      } else if (DirectSoundStart()) {
        mode = kSoundModeDirectSound;
      }
      started = mode != kSoundModePlaySound;
      break;
    case kSoundModePlaySound:
      // Sound 0 is heard when there is a device; the mode itself needs none.
      AudioMixerOpen();
      started = true;
      break;
    case kSoundModeDirectSound:
      started = DirectSoundStart();
      if (started) mode = kSoundModeDirectSound;
      break;
    case kSoundModeDirectMusic:
      started = DirectMusicStart();
      if (started) mode = kSoundModeDirectMusic;
      break;
    default:
      break;
  }
  sound_mode = mode;
  return started;
}

void SoundSystemStartWithNotice() {
  if (SoundSystemStart(kSoundModeDirectSound)) return;
  MessageBoxShow(kSoundStartFailedCaption, kSoundStartFailedText, MessageBoxButtons::Ok,
                 MessageBoxIcon::Warning);
}

bool SoundSystemStop() {
  // The timer goes first, since its ticks carry out fades on sounds that may still use the device.
  SoundTimerThreadGet().StopWait();
  if (sound_mode == kSoundModeDirectSound) DirectSoundStop();
  if (sound_mode == kSoundModeDirectMusic) DirectMusicStop();
  // After a start in the PlaySound mode no device stop above has run, so this is what closes the
  // mixer.
  AudioMixerClose();
  return false;
}

uint32_t SoundModeGet() {
  return sound_mode;
}

bool DirectSoundStart() {
  if (!AudioMixerOpen()) return false;
  direct_sound_device = true;
  SoundStreamThreadStart();
  return true;
}

bool DirectSoundStop() {
  // The stream thread refills playing buffers, so it is told to stop before the mixer is closed.
  SoundStreamThreadStop();
  direct_sound_device = false;
  AudioMixerClose();
  return false;
}

bool DirectSoundDeviceExists() {
  return direct_sound_device;
}

bool DirectMusicStart() {
  // The font is opened only to learn that it can be read, and is closed again at once. Without it
  // the mixer is not touched.
  if (std::FILE* font = std::fopen(kMidiSoundFontPath, "rb")) {
    std::fclose(font);
  } else {
    return false;
  }
  if (!AudioMixerOpen()) return false;
  direct_music_device = true;
  return true;
}

bool DirectMusicStop() {
  // A second stop, or one without a successful start, leaves the mixer alone.
  if (!direct_music_device) return false;
  direct_music_device = false;
  AudioMixerClose();
  return false;
}

bool DirectMusicDeviceExists() {
  return direct_music_device;
}

std::unique_ptr<SoundObject> SoundObjectCreate() {
  switch (sound_mode) {
    case kSoundModeDirectSound:
      return std::make_unique<DirectSoundObject>();
    case kSoundModeDirectMusic:
      return std::make_unique<DirectMusicObject>();
    default:
      return std::make_unique<PlaySoundObject>();
  }
}

void SoundVolumeTypeSet(int32_t type) {
  sound_volume_type = type;
}

int32_t SoundVolumeTypeGet() {
  return sound_volume_type;
}

}  // namespace tarn
