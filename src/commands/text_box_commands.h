/*
 * Declares the handlers that create, delete, read and fill the text-input box. Each takes the
 * script context and the call's arguments and returns an owned value, null where the handler has
 * no result to give.
 */
#pragma once

// The text-input box commands.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

std::unique_ptr<ScriptValue> CommandTextBoxSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextBoxDelete(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextBoxStringGet(ScriptContext& context,
                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextBoxStringSet(ScriptContext& context,
                                                     ScriptArguments arguments);

}  // namespace tarn
