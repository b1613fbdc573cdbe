#pragma once

// Ending and restarting the game, ending a script, timers and timed waits, random numbers,
// trigonometry and text lengths, and clearing the flags.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// Sleeps of the waits are at most this long, so that requests end them soon.
inline constexpr uint32_t kWaitSliceMs = 100;

std::unique_ptr<ScriptValue> CommandScriptExit(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandReturn(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandRestart(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTte(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTimerStart(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTimerGet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTimerWait(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandWait(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandRandom(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSin(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCos(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTan(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandStringLength(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandFlagReset(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
