#include "platform/midi_synth.h"

#include <fluidsynth.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/audio_mixer.h"

namespace tarn {

struct MidiSequence::Synth final : AudioSource {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  fluid_player_t* player = nullptr;
  std::vector<uint8_t> midi;
  std::vector<int16_t> rendered;
  bool looping = false;
  bool started = false;

  ~Synth() override {
    if (player) delete_fluid_player(player);
    if (synth) delete_fluid_synth(synth);
    if (settings) delete_fluid_settings(settings);
  }

  // Under the mixer's lock. The player is made anew for each play: it then starts at the
  // beginning without depending on the player's seek.
  bool PlayerRestart(bool loop) {
    if (player) delete_fluid_player(player);
    fluid_synth_all_sounds_off(synth, -1);
    player = new_fluid_player(synth);
    if (!player) return false;
    if (fluid_player_add_mem(player, midi.data(), midi.size()) != FLUID_OK) return false;
    fluid_player_set_loop(player, loop ? -1 : 1);
    looping = loop;
    started = fluid_player_play(player) == FLUID_OK;
    return started;
  }

  void Render(int32_t* mix, uint32_t frames) override {
    if (!started) return;
    rendered.resize(size_t(frames) * 2);
    fluid_synth_write_s16(synth, int(frames), rendered.data(), 0, 2, rendered.data(), 1, 2);
    for (size_t i = 0; i < rendered.size(); ++i) mix[i] += rendered[i];
  }
};

namespace {

constexpr size_t kChunkHeaderSize = 8;
constexpr uint32_t kHeaderLength = 6;
constexpr uint16_t kFormatMax = 2;
// FluidSynth's default of 0.2 leaves General MIDI music far below full-volume sounds.
constexpr double kSynthGain = 1.0;

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t BigEndian16(const uint8_t* p) {
  return uint16_t(p[0] << 8 | p[1]);
}

}  // namespace

bool MidiFileCheck(std::span<const uint8_t> midi) {
  const size_t size = midi.size();
  const size_t header_end = kChunkHeaderSize + kHeaderLength;
  if (size > kMidiFileSizeMax || size < header_end) return false;
  const uint8_t* data = midi.data();
  if (std::memcmp(data, "MThd", 4) != 0 || BigEndian32(data + 4) != kHeaderLength) return false;
  if (BigEndian16(data + 8) > kFormatMax || BigEndian16(data + 12) == 0) return false;
  bool track = false;
  // A few trailing bytes that cannot hold a chunk header are ignored, as players do.
  for (size_t at = header_end; size - at >= kChunkHeaderSize;) {
    const uint64_t length = BigEndian32(data + at + 4);
    if (length > size - at - kChunkHeaderSize) return false;
    track = track || std::memcmp(data + at, "MTrk", 4) == 0;
    at += kChunkHeaderSize + size_t(length);
  }
  return track;
}

std::unique_ptr<MidiSequence> MidiSequence::Create(std::span<const uint8_t> midi, bool mixed) {
  if ((mixed && !AudioMixerIsOpen()) || !MidiFileCheck(midi)) return nullptr;
  auto synth = std::make_unique<Synth>();
  synth->settings = new_fluid_settings();
  if (!synth->settings) return nullptr;
  fluid_settings_setnum(synth->settings, "synth.sample-rate", double(kAudioMixRate));
  fluid_settings_setnum(synth->settings, "synth.gain", kSynthGain);
  // The player advances with the samples we render, not with a timer of its own.
  fluid_settings_setstr(synth->settings, "player.timing-source", "sample");
  synth->synth = new_fluid_synth(synth->settings);
  if (!synth->synth || fluid_synth_sfload(synth->synth, kMidiSoundFontPath, 1) == FLUID_FAILED) {
    return nullptr;
  }
  synth->midi.assign(midi.begin(), midi.end());
  auto sequence = std::unique_ptr<MidiSequence>(new MidiSequence(std::move(synth)));
  if (mixed) AudioMixerSourceAdd(sequence->synth_.get());
  return sequence;
}

void MidiSequence::Render(int32_t* mix, uint32_t frames) {
  AudioMixerLock();
  synth_->Render(mix, frames);
  AudioMixerUnlock();
}

MidiSequence::MidiSequence(std::unique_ptr<Synth> synth) : synth_(std::move(synth)) {}

MidiSequence::~MidiSequence() {
  AudioMixerSourceRemove(synth_.get());
}

bool MidiSequence::Play(bool loop) {
  AudioMixerLock();
  bool ok = synth_->PlayerRestart(loop);
  AudioMixerUnlock();
  return ok;
}

void MidiSequence::Stop() {
  AudioMixerLock();
  if (synth_->player) fluid_player_stop(synth_->player);
  fluid_synth_all_sounds_off(synth_->synth, -1);
  synth_->started = false;
  AudioMixerUnlock();
}

bool MidiSequence::IsPlaying() const {
  AudioMixerLock();
  bool playing = false;
  if (synth_->started && synth_->player &&
      fluid_player_get_status(synth_->player) == FLUID_PLAYER_PLAYING) {
    int total = fluid_player_get_total_ticks(synth_->player);
    playing =
        synth_->looping || total <= 0 || fluid_player_get_current_tick(synth_->player) < total;
  }
  AudioMixerUnlock();
  return playing;
}

}  // namespace tarn
