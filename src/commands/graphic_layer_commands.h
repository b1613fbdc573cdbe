#pragma once

// Graphic layer commands: pictures into numbered layers.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// (g, file), (g, file, mask), (g, file, x, y), (g, file, mask, x, y): the picture into layer g,
// made when missing, then shown.
std::unique_ptr<ScriptValue> CommandGraphicLoad(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
