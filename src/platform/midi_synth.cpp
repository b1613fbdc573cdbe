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

std::unique_ptr<MidiSequence> MidiSequence::Create(std::span<const uint8_t> midi) {
  constexpr uint8_t kMidiMagic[4] = {'M', 'T', 'h', 'd'};
  if (!AudioMixerIsOpen() || midi.size() < 4 || std::memcmp(midi.data(), kMidiMagic, 4) != 0) {
    return nullptr;
  }
  auto synth = std::make_unique<Synth>();
  synth->settings = new_fluid_settings();
  if (!synth->settings) return nullptr;
  fluid_settings_setnum(synth->settings, "synth.sample-rate", double(kAudioMixRate));
  // The player advances with the samples we render, not with a timer of its own.
  fluid_settings_setstr(synth->settings, "player.timing-source", "sample");
  synth->synth = new_fluid_synth(synth->settings);
  if (!synth->synth || fluid_synth_sfload(synth->synth, kMidiSoundFontPath, 1) == FLUID_FAILED) {
    return nullptr;
  }
  synth->midi.assign(midi.begin(), midi.end());
  auto sequence = std::unique_ptr<MidiSequence>(new MidiSequence(std::move(synth)));
  AudioMixerSourceAdd(sequence->synth_.get());
  return sequence;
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
