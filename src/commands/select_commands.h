/*
 * Declares the commands that run a choice, plain or by mouse and with or without timing, and those
 * that set its mode, position and ID. They share one signature, with the result owned by the
 * caller. The settings persist outside the call, so scripts issue them before the choice they
 * should affect.
 */
#pragma once

// The choice commands and the settings a choice reads.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

// Only references to the context appear here, so its full definition is not needed.
struct ScriptContext;

std::unique_ptr<ScriptValue> CommandSelect(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectTTE(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectTTELoop(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMouseSelect(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMouseSelectTTE(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMouseSelectTTELoop(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectMode(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectPosition(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectID(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
