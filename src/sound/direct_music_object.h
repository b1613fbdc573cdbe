#pragma once

// The sound class of the music mode: MIDI files through the synthesiser, WAVE images (and Ogg
// files turned into them) through a mixer buffer, as music segments could hold either.

#include <memory>

#include "platform/audio_mixer.h"
#include "platform/midi_synth.h"
#include "sound/sound_object.h"

namespace tarn {

class DirectMusicObject final : public SoundObject {
 public:
  ~DirectMusicObject() override;

  void Unload() override;
  bool Load(std::string_view name) override;
  bool Play(bool loop) override;
  bool Stop() override;
  bool StopToFade(int32_t) override { return Stop(); }
  bool SuspendToFade() override;
  bool Pause() override { return Stop(); }
  uint32_t StatusGet() override;
  bool VolumeSet(int32_t new_volume) override;

  // The segment: one of the two.
  std::unique_ptr<MidiSequence> sequence;
  std::unique_ptr<AudioBuffer> wave;
};

}  // namespace tarn
