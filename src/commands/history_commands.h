/*
 * Declares the commands that open the history mode and record layers into it.
 */
#pragma once

// The history commands.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

std::unique_ptr<ScriptValue> CommandHistoryMode(ScriptContext& context, ScriptArguments arguments);
// (layer...): up to sixteen layers, recorded together as one entry.
std::unique_ptr<ScriptValue> CommandHistoryRecord(ScriptContext& context,
                                                  ScriptArguments arguments);

}  // namespace tarn
