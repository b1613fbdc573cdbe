#pragma once

// A sound played through the mixer: a static buffer holding the whole decoded sound, or a stream.

#include <memory>

#include "platform/audio_mixer.h"
#include "sound/sound_object.h"

namespace tarn {

class DirectSoundObject final : public SoundObject {
 public:
  ~DirectSoundObject() override;

  void Unload() override;
  bool Load(std::string_view name) override;
  bool Play(bool loop) override;
  bool Stop() override;
  bool StopToFade(int32_t ms) override;
  bool SuspendToFade() override;
  bool Pause() override;
  uint32_t StatusGet() override;
  bool VolumeSet(int32_t volume) override;

  bool StaticLoad();
  bool BufferWrite(uint32_t offset, std::span<const uint8_t> bytes);

  std::unique_ptr<AudioBuffer> buffer;
};

// Attenuation in hundredths of a decibel for a heard volume 0..1000: logarithmic when the
// configuration's SoundVolumeType is set, else linear; 0 is always silence.
int32_t SoundVolumeAttenuation(int32_t heard);

}  // namespace tarn
