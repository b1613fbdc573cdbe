#include "sound/direct_sound_object.h"

#include <cmath>
#include <new>

#include "platform/sync.h"
#include "sound/ogg_memory_stream.h"
#include "sound/sound_lock.h"
#include "sound/sound_manager.h"
#include "sound/sound_stream_thread.h"
#include "sound/sound_system.h"
#include "sound/wave_image.h"

namespace tarn {

namespace {

// One file of a list decoded to PCM; false when it is neither a WAVE nor an Ogg Vorbis image.
bool SoundFileDecode(std::string_view name, WaveFormat* format, std::vector<uint8_t>* pcm) {
  std::vector<uint8_t> image = SoundFileRead(name);
  try {
    if (SoundImageIsWave(image)) return WaveImageParse(image, format, pcm);
    if (SoundImageIsOgg(image)) return OggPcmDecode(image, format, pcm);
  } catch (const std::bad_alloc&) {
    // A sound too long to decode is a sound that does not load.
    pcm->clear();
  }
  return false;
}

}  // namespace

int32_t SoundVolumeAttenuation(int32_t heard) {
  if (heard <= 0) return kAudioVolumeMin;
  if (SoundVolumeTypeGet() != 0) {
    return int32_t(std::trunc(3333.333333333333 * std::log10(double(heard)) - 10000.0));
  }
  return heard * 10 - 10000;
}

DirectSoundObject::~DirectSoundObject() {
  Unload();
}

void DirectSoundObject::Unload() {
  // The timer thread reads the same fields under the sound lock.
  SoundLockGuard guard(SoundLock());
  Stop();
  // Also without a device, whose absence makes Stop return early: the thread must never keep a
  // pointer to a sound that goes.
  if (is_stream) SoundStreamThreadGet().Unregister(this);
  decoder.reset();
  buffer.reset();
  previous_buffer.reset();
  name.clear();
  data.clear();
  file_image.clear();
  BaseClear();
  is_stream = 0;
  write_offset = 0;
  last_play_position = 0;
  file_index = 0;
  silent_refills = 0;
  stream_ended = 0;
}

bool DirectSoundObject::Load(std::string_view new_name) {
  SoundLockGuard guard(SoundLock());
  Unload();
  name = new_name;
  if (id == kPlaySoundId) return true;
  if (!DirectSoundDeviceExists()) return false;
  return StaticLoad();
}

// The files of the list are decoded one after another into one block. Each part is cut to whole
// frames of the format, so that a part of odd length cannot shift the channels of the next.
bool DirectSoundObject::StaticLoad() {
  SoundLockGuard guard(SoundLock());
  if (!DirectSoundDeviceExists() || buffer) return false;
  WaveFormat format;
  data.clear();
  for (std::string_view part_name : SoundNameListSplit(name)) {
    WaveFormat part_format;
    std::vector<uint8_t> pcm;
    if (!SoundFileDecode(part_name, &part_format, &pcm) || pcm.empty()) continue;
    uint32_t block = part_format.ToAudioFormat().BlockAlign();
    data.insert(data.end(), pcm.begin(), pcm.end() - pcm.size() % block);
    format = part_format;
  }
  if (data.empty()) return false;
  buffer = AudioBuffer::Create(format.ToAudioFormat(), uint32_t(data.size()));
  if (!buffer) return false;
  BufferWrite(0, data);
  return true;
}

bool DirectSoundObject::BufferWrite(uint32_t offset, std::span<const uint8_t> bytes) {
  return buffer && buffer->Write(offset, bytes);
}

// Play, Pause and VolumeSet take the sound lock: the timer thread reads the same fields under it.
bool DirectSoundObject::Play(bool loop_on) {
  SoundLockGuard guard(SoundLock());
  // A stream leaves the stream thread before the flags that its refills read change.
  if (is_stream) Stop();
  loop = loop_on;
  playing = 1;
  if (id == kPlaySoundId) return true;
  if (!DirectSoundDeviceExists()) return false;
  if (!buffer) StaticLoad();
  if (!buffer) return true;
  if (is_stream) return StreamPlay();
  // Silent first, then the heard volume: no sample is heard at the wrong level.
  buffer->VolumeSet(kAudioVolumeMin);
  buffer->Play(loop_on);
  VolumeSet(volume);
  return true;
}

bool DirectSoundObject::Stop() {
  SoundLockGuard guard(SoundLock());
  fade_step = 0.0;
  stop_after_fade = 0;
  delete_after_fade = 0;
  delete_when_ended = 0;
  playing = 0;
  if (id == kPlaySoundId) {
    PlaySoundStop();
    return true;
  }
  if (!DirectSoundDeviceExists()) return false;
  if (!buffer) return true;
  buffer->VolumeSet(kAudioVolumeMin);
  buffer->Stop();
  if (is_stream) SoundStreamThreadGet().Unregister(this);
  return true;
}

// The fade is set under the sound lock; the wait runs with the lock let go entirely, also when
// the caller held it, so that the SoundTimerThread can carry the fade out meanwhile.
bool DirectSoundObject::StopToFade(int32_t ms) {
  if (ms <= 0) return Stop();
  if (id == kPlaySoundId) {
    PlaySoundStop();
    playing = 0;
    return true;
  }
  if (!DirectSoundDeviceExists() || !buffer) {
    playing = 0;
    return DirectSoundDeviceExists();
  }
  int32_t restore;
  {
    SoundLockGuard guard(SoundLock());
    restore = fade_step != 0.0 ? fade_target : volume;
    fade_target = 0;
    stop_after_fade = 1;
    fade_position = volume;
    fade_step = -double(volume) / ms;
  }
  uint32_t depth = SoundLock().ReleaseAll();
  Sleep(uint32_t(ms));
  SoundLock().Reacquire(depth);
  SoundLockGuard guard(SoundLock());
  Stop();
  fade_step = 0.0;
  volume = restore;
  playing = 0;
  return true;
}

bool DirectSoundObject::SuspendToFade() {
  saved_volume = volume;
  uint8_t was_playing = playing;
  StopToFade(kSoundSuspendFadeMs);
  playing = was_playing;
  return true;
}

bool DirectSoundObject::Pause() {
  SoundLockGuard guard(SoundLock());
  if (id == kPlaySoundId) {
    PlaySoundStop();
    playing = 0;
    return true;
  }
  if (!DirectSoundDeviceExists()) {
    playing = 0;
    return false;
  }
  if (buffer && playing == 1) buffer->Stop();
  playing = 0;
  return true;
}

uint32_t DirectSoundObject::StatusGet() {
  if (!DirectSoundDeviceExists() || !buffer) return kSoundStatusStopped;
  uint32_t status = buffer->StatusGet();
  if (status & kAudioStatusLooping) {
    return stream_flag && !loop ? kSoundStatusPlaying : kSoundStatusLooping;
  }
  return status & kAudioStatusPlaying ? kSoundStatusPlaying : kSoundStatusStopped;
}

bool DirectSoundObject::VolumeSet(int32_t new_volume) {
  SoundLockGuard guard(SoundLock());
  volume = new_volume;
  if (id == kPlaySoundId || !DirectSoundDeviceExists() || !buffer) return false;
  int32_t heard = manager ? manager->EffectiveVolumeGet(*this, new_volume)
                          : SoundManager::VolumeClamp(new_volume);
  buffer->VolumeSet(SoundVolumeAttenuation(heard));
  return true;
}

}  // namespace tarn
