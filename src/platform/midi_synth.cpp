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

  // The synthesiser parses a file when its player first runs, and again at every repeat: one
  // that it cannot parse would be parsed at every block. A trial block finds it playing.
  bool TrialPlays() {
    constexpr int kTrialFrames = 64;
    int16_t block[kTrialFrames * 2];
    if (!PlayerRestart(false)) return false;
    fluid_synth_write_s16(synth, kTrialFrames, block, 0, 2, block, 1, 2);
    const bool playing = fluid_player_get_status(player) == FLUID_PLAYER_PLAYING;
    delete_fluid_player(player);
    player = nullptr;
    started = false;
    fluid_synth_system_reset(synth);
    return playing;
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

// A variable-length quantity of at most four bytes.
bool QuantityRead(std::span<const uint8_t> track, size_t& at, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (at >= track.size()) return false;
    const uint8_t byte = track[at++];
    value = value << 7 | (byte & 0x7F);
    if ((byte & 0x80) == 0) return true;
  }
  return false;
}

// The meta events the synthesiser interprets have their fixed lengths; a tempo of 0 would
// stop its clock.
bool MetaEventCheck(uint8_t type, std::span<const uint8_t> data) {
  constexpr uint8_t kEndOfTrack = 0x2F, kTempo = 0x51, kTimeSignature = 0x58, kKeySignature = 0x59;
  switch (type) {
    case kEndOfTrack:
      return data.empty();
    case kTempo:
      return data.size() == 3 && (data[0] | data[1] | data[2]) != 0;
    case kTimeSignature:
      return data.size() == 4;
    case kKeySignature:
      return data.size() == 2;
    default:
      return true;
  }
}

// Every event lies inside the chunk and the track ends with its end-of-track event; ticks is
// the track's length. The synthesiser reloads a file at each repeat, so a file it could not
// parse would cost a parse for every block it renders.
bool TrackCheck(std::span<const uint8_t> track, uint64_t& ticks) {
  constexpr uint8_t kMeta = 0xFF, kSysEx = 0xF0, kSysExEscape = 0xF7, kEndOfTrack = 0x2F;
  size_t at = 0;
  uint8_t running = 0;
  ticks = 0;
  while (at < track.size()) {
    uint32_t delta = 0, length = 0;
    if (!QuantityRead(track, at, delta) || at >= track.size()) return false;
    ticks += delta;
    uint8_t status = track[at];
    if (status & 0x80) {
      ++at;
    } else if (running == 0) {
      return false;
    } else {
      status = running;
    }
    if (status == kMeta) {
      if (at >= track.size()) return false;
      const uint8_t type = track[at++];
      if (!QuantityRead(track, at, length) || length > track.size() - at) return false;
      if (!MetaEventCheck(type, track.subspan(at, length))) return false;
      at += length;
      if (type == kEndOfTrack) return true;
    } else if (status == kSysEx || status == kSysExEscape) {
      if (!QuantityRead(track, at, length) || length > track.size() - at) return false;
      at += length;
    } else if (status > kSysEx) {
      return false;  // no system common or real-time messages in files
    } else {
      const size_t data = (status & 0xE0) == 0xC0 ? 1 : 2;  // program and pressure: one
      if (data > track.size() - at) return false;
      for (size_t i = 0; i < data; ++i) {
        if (track[at + i] & 0x80) return false;
      }
      at += data;
      running = status;
    }
  }
  return false;
}

}  // namespace

bool MidiFileCheck(std::span<const uint8_t> midi) {
  const size_t size = midi.size();
  const size_t header_end = kChunkHeaderSize + kHeaderLength;
  if (size > kMidiFileSizeMax || size < header_end) return false;
  const uint8_t* data = midi.data();
  if (std::memcmp(data, "MThd", 4) != 0 || BigEndian32(data + 4) != kHeaderLength) return false;
  // Ticks per beat: SMPTE frame timing (the top bit) is not played by the synthesiser.
  const uint16_t division = BigEndian16(data + 12);
  const uint16_t tracks_named = BigEndian16(data + 10);
  if (BigEndian16(data + 8) > kFormatMax || division == 0 || (division & 0x8000) != 0 ||
      tracks_named == 0) {
    return false;
  }
  uint32_t tracks = 0;
  uint64_t length = 0;
  // A few trailing bytes that cannot hold a chunk header are ignored, as players do.
  for (size_t at = header_end; size - at >= kChunkHeaderSize;) {
    const uint64_t chunk = BigEndian32(data + at + 4);
    if (chunk > size - at - kChunkHeaderSize) return false;
    if (std::memcmp(data + at, "MTrk", 4) == 0) {
      uint64_t ticks = 0;
      if (!TrackCheck(midi.subspan(at + kChunkHeaderSize, size_t(chunk)), ticks)) return false;
      length = std::max(length, ticks);
      ++tracks;
    }
    at += kChunkHeaderSize + size_t(chunk);
  }
  // Music of no length would repeat at every block.
  return tracks >= tracks_named && length > 0;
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
  if (!synth->TrialPlays()) return nullptr;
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
