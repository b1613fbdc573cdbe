#include "commands/sound_commands.h"

#include "sound/midi_player.h"

namespace tarn {

std::unique_ptr<ScriptValue> CommandMIDIPlay(ScriptContext&, ScriptArguments arguments) {
  const char* file = arguments.empty() ? nullptr : arguments[0].TextGet();
  if (file != nullptr) MidiPlay(file);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandMIDIStop(ScriptContext&, ScriptArguments) {
  MidiStop();
  return nullptr;
}

}  // namespace tarn
