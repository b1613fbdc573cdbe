#pragma once

// Holding the screen and the screen transitions.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// Holds the screen: the frame clock presents nothing until DrawStart or a transition. In
// Direct3D rendering the picture on screen is captured first, as the old picture.
std::unique_ptr<ScriptValue> CommandDrawStop(ScriptContext& context, ScriptArguments arguments);
// Releases the screen (after a load of a held state: through transition 1).
std::unique_ptr<ScriptValue> CommandDrawStart(ScriptContext& context, ScriptArguments arguments);
// (type), (type, time), (type, time, left, top, right, bottom).
std::unique_ptr<ScriptValue> CommandTransition(ScriptContext& context, ScriptArguments arguments);
// (kind, rule file), (kind, file, time), (kind, file, time, left, top, right, bottom).
std::unique_ptr<ScriptValue> CommandUserTransition(ScriptContext& context,
                                                   ScriptArguments arguments);
// (type[, period[, amplitude]]): the screen shake.
std::unique_ptr<ScriptValue> CommandEffect(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
