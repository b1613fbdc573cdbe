/*
 * Plays sound 0 by handing its decoded samples to PlaySoundPlay, while other ids only record their
 * state and answer false. Load turns the named file into a WAVE image in `data`, decoding Ogg on
 * the way, and Play parses that image afresh each time. The methods take the re-entrant sound
 * lock, so Load can call Unload while holding it.
 */
#include "sound/play_sound_object.h"

#include "platform/audio_mixer.h"
#include "sound/ogg_memory_stream.h"
#include "sound/sound_lock.h"
#include "sound/wave_image.h"

namespace tarn {

namespace {

constexpr int32_t kPlaySoundId = 0;

}  // namespace

PlaySoundObject::~PlaySoundObject() {
  Unload();
}

void PlaySoundObject::Unload() {
  SoundLockGuard guard(SoundLock());
  name.clear();
  data.clear();
  loop = 0;
}

bool PlaySoundObject::Load(std::string_view new_name) {
  SoundLockGuard guard(SoundLock());
  Unload();
  name = new_name;
  // Other ids keep the name but hold no data.
  if (id != kPlaySoundId) return false;
  data = SoundFileRead(name);
  if (SoundImageIsOgg(data)) {
    std::vector<uint8_t> wave;
    // A failed decode leaves `data` empty, and Load still answers true.
    if (OggWaveImageDecode(data, &wave) < 0) wave.clear();
    data = std::move(wave);
  }
  return true;
}

bool PlaySoundObject::Play(bool loop_on) {
  SoundLockGuard guard(SoundLock());
  loop = loop_on;
  playing = 1;
  if (id != kPlaySoundId) return false;
  WaveFormat format;
  std::vector<uint8_t> pcm;
  // Only WAVE images play; anything else silences the PlaySound sound.
  if (WaveImageParse(data, &format, &pcm)) {
    PlaySoundPlay(format.ToAudioFormat(), pcm, loop_on);
  } else {
    PlaySoundStop();
  }
  return true;
}

bool PlaySoundObject::Stop() {
  SoundLockGuard guard(SoundLock());
  playing = 0;
  if (id != kPlaySoundId) return false;
  PlaySoundStop();
  return true;
}

bool PlaySoundObject::VolumeSet(int32_t new_volume) {
  SoundLockGuard guard(SoundLock());
  volume = new_volume;
  return false;
}

}  // namespace tarn
