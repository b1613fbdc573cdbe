/*
 * Holds at most one MIDI sequence in a function-local static behind a mutex; starting and stopping
 * both take that lock and first drop the sequence that was there.
 */
#include "sound/midi_player.h"

#include <memory>
#include <mutex>

#include "platform/file_io.h"
#include "platform/midi_synth.h"

namespace tarn {

namespace {

struct MidiState {
  std::mutex lock;
  std::unique_ptr<MidiSequence> sequence;
};

MidiState& Midi() {
  static MidiState state;
  return state;
}

// Under the lock.
void Stopped(MidiState& midi) {
  if (midi.sequence) midi.sequence->Stop();
  midi.sequence.reset();
}

}  // namespace

bool MidiPlay(std::string_view file) {
  MidiState& midi = Midi();
  std::lock_guard guard(midi.lock);
  Stopped(midi);
  // A file too large is refused by its size, before it is read.
  const FileReadResult read = FileReadAll(file, kMidiFileSizeMax);
  if (!read.ok) return false;
  std::unique_ptr<MidiSequence> sequence = MidiSequence::Create(read.data);
  if (!sequence || !sequence->Play(true)) return false;
  // Stored after Play has succeeded, so a file that fails to load or start leaves the state empty,
  // with the former music already stopped.
  midi.sequence = std::move(sequence);
  return true;
}

bool MidiStop() {
  MidiState& midi = Midi();
  std::lock_guard guard(midi.lock);
  Stopped(midi);
  return true;
}

bool MidiShutdown() {
  return MidiStop();
}

}  // namespace tarn
