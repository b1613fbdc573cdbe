#pragma once

// MIDI music rendered by FluidSynth with the General MIDI soundfont into a voice of the mixer;
// our stand-in for music segments.

#include <cstdint>
#include <memory>
#include <span>

namespace tarn {

inline constexpr const char* kMidiSoundFontPath = "/usr/share/sounds/sf2/TimGM6mb.sf2";
// Larger files are refused before the synthesiser parses them.
inline constexpr size_t kMidiFileSizeMax = 16 * 1024 * 1024;

// Our own check of a standard MIDI file before the synthesiser sees it: at most
// kMidiFileSizeMax bytes, a "MThd" chunk of length 6 with format 0 to 2 and a division in
// ticks per beat, then chunks that each lie inside the file, among them at least as many
// "MTrk" chunks as the header names (one or more);
// every track's events well formed and inside it, ending with an end-of-track event; music of
// some length.
bool MidiFileCheck(std::span<const uint8_t> midi);

class MidiSequence {
 public:
  // Null when the mixer is not open, the soundfont cannot be loaded or the data fails
  // MidiFileCheck. Unmixed sequences need no mixer: they play only through Render.
  static std::unique_ptr<MidiSequence> Create(std::span<const uint8_t> midi, bool mixed = true);
  ~MidiSequence();
  MidiSequence(const MidiSequence&) = delete;
  MidiSequence& operator=(const MidiSequence&) = delete;

  // Plays from the beginning, once or for ever.
  bool Play(bool loop);
  void Stop();
  // Judged by the music's own length: the player itself reports playing for a while past the end.
  bool IsPlaying() const;
  // Adds `frames` stereo frames of the music into `mix`, as the mixer does for a mixed one.
  void Render(int32_t* mix, uint32_t frames);

  struct Synth;

 private:
  explicit MidiSequence(std::unique_ptr<Synth> synth);
  std::unique_ptr<Synth> synth_;
};

}  // namespace tarn
