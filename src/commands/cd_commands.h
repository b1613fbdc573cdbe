#pragma once

// The CD audio commands: requests to the CD player, remembered by the context for saves.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

std::unique_ptr<ScriptValue> CommandCD(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCDPlayMode(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCDNameSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCDWait(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCDPlayTime(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCDSilentSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCDSilentGet(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
