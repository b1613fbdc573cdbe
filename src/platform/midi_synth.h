#pragma once

// MIDI music rendered by FluidSynth with the General MIDI soundfont into a voice of the mixer;
// our stand-in for music segments.

#include <cstdint>
#include <memory>
#include <span>

namespace tarn {

inline constexpr const char* kMidiSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";

class MidiSequence {
 public:
  // Null when the mixer is not open, the soundfont cannot be loaded or the data is not a
  // standard MIDI file.
  static std::unique_ptr<MidiSequence> Create(std::span<const uint8_t> midi);
  ~MidiSequence();
  MidiSequence(const MidiSequence&) = delete;
  MidiSequence& operator=(const MidiSequence&) = delete;

  // Plays from the beginning, once or for ever.
  bool Play(bool loop);
  void Stop();
  // Judged by the music's own length: the player itself reports playing for a while past the end.
  bool IsPlaying() const;

  struct Synth;

 private:
  explicit MidiSequence(std::unique_ptr<Synth> synth);
  std::unique_ptr<Synth> synth_;
};

}  // namespace tarn
