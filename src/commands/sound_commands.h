#pragma once

// Sound, CD, MIDI and movie commands.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

std::unique_ptr<ScriptValue> CommandMIDIPlay(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMIDIStop(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMoviePlay(ScriptContext& context, ScriptArguments arguments);
// MovieVolumeSet and MovieVolumeGet: with exactly one argument the volume is set; both answer it.
std::unique_ptr<ScriptValue> CommandMovieVolumeSet(ScriptContext& context,
                                                   ScriptArguments arguments);

}  // namespace tarn
