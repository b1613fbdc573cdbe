#pragma once

// The sound class of the mode without a device: only sound 0 is heard, through the PlaySound
// service.

#include "sound/sound_object.h"

namespace tarn {

class PlaySoundObject final : public SoundObject {
 public:
  ~PlaySoundObject() override;

  void Unload() override;
  bool Load(std::string_view name) override;
  bool Play(bool loop) override;
  bool Stop() override;
  bool StopToFade(int32_t) override { return Stop(); }
  bool SuspendToFade() override { return true; }
  bool Pause() override { return true; }
  uint32_t StatusGet() override { return kSoundStatusStopped; }
  bool VolumeSet(int32_t new_volume) override;
};

}  // namespace tarn
