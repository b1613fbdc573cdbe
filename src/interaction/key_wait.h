#pragma once

// The click wait: the game stops until the reader goes on.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// Returns at a new decide-key press or left click of the game window, or when a load, restart,
// closing or quit request is set. Input that was pending before the wait does not count.
void KeyWaitRun(ScriptContext& context);

std::unique_ptr<ScriptValue> CommandKeyWait(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
