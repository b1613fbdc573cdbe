/*
 * Loads a named sound into either a MIDI sequence or a wave buffer and plays whichever exists.
 * Load empties the object first, turns Ogg data into a wave image and picks the segment by the
 * data's content, not its name. An object with id 0 gets no segment: Load keeps only its name, and
 * Stop goes to PlaySoundStop. Load holds the sound lock while Unload takes it again, so that lock
 * must be recursive.
 */
#include "sound/direct_music_object.h"

#include "sound/ogg_memory_stream.h"
#include "sound/sound_lock.h"
#include "sound/sound_system.h"
#include "sound/wave_image.h"

namespace tarn {

namespace {

constexpr int32_t kPlaySoundId = 0;

std::unique_ptr<AudioBuffer> WaveSegmentMake(std::span<const uint8_t> image) {
  WaveFormat format;
  std::vector<uint8_t> pcm;
  if (!WaveImageParse(image, &format, &pcm)) return nullptr;
  auto buffer = AudioBuffer::Create(format.ToAudioFormat(), uint32_t(pcm.size()));
  if (buffer) buffer->Write(0, pcm);
  return buffer;
}

}  // namespace

DirectMusicObject::~DirectMusicObject() {
  Unload();
}

void DirectMusicObject::Unload() {
  SoundLockGuard guard(SoundLock());
  if (sequence) sequence->Stop();
  sequence.reset();
  wave.reset();
  name.clear();
  data.clear();
  loop = 0;
}

bool DirectMusicObject::Load(std::string_view new_name) {
  SoundLockGuard guard(SoundLock());
  Unload();
  name = new_name;
  if (id == kPlaySoundId) return true;
  data = SoundFileRead(name);
  if (data.empty()) return true;
  if (SoundImageIsOgg(data)) {
    std::vector<uint8_t> converted;
    // Whatever a failed decode left behind is dropped, so it is not parsed as a wave.
    if (OggWaveImageDecode(data, &converted) < 0) converted.clear();
    data = std::move(converted);
  }
  if (!DirectMusicDeviceExists()) return false;
  if (SoundImageIsWave(data)) {
    wave = WaveSegmentMake(data);
  } else {
    sequence = MidiSequence::Create(data);
  }
  return sequence || wave;
}

bool DirectMusicObject::Play(bool loop_on) {
  SoundLockGuard guard(SoundLock());
  loop = loop_on;
  // Notes the request, not the outcome: it is 1 even when there is no segment to play, while
  // StatusGet asks the segment itself.
  playing = 1;
  if (id == kPlaySoundId) return true;
  if (sequence) return sequence->Play(loop_on);
  if (!wave) return false;
  wave->PositionSet(0);
  wave->Play(loop_on);
  return true;
}

bool DirectMusicObject::Stop() {
  SoundLockGuard guard(SoundLock());
  playing = 0;
  if (id == kPlaySoundId) {
    PlaySoundStop();
    return true;
  }
  if (sequence) sequence->Stop();
  if (wave) wave->Stop();
  return false;
}

bool DirectMusicObject::SuspendToFade() {
  // Stop clears playing, so the value is saved and put back: an object suspended while playing is
  // stopped but still marked 1. StopToFade ignores the fade time here.
  uint8_t was_playing = playing;
  StopToFade(kSoundSuspendFadeMs);
  playing = was_playing;
  return true;
}

uint32_t DirectMusicObject::StatusGet() {
  if (sequence) return sequence->IsPlaying() ? kSoundStatusPlaying : kSoundStatusStopped;
  if (wave) return wave->StatusGet() ? kSoundStatusPlaying : kSoundStatusStopped;
  return kSoundStatusStopped;
}

bool DirectMusicObject::VolumeSet(int32_t new_volume) {
  SoundLockGuard guard(SoundLock());
  // The value is only stored; the segment is not touched.
  volume = new_volume;
  return false;
}

}  // namespace tarn
