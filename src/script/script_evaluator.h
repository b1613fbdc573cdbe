#pragma once

// The "=" command: evaluates the operand list that the compiler wrote for an expression.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// One operand: its value as it stands. Several: an integer expression with precedence
// (% * / over + - over < = >, left to right, on 32-bit wrap-around integers), a text
// comparison around the word "=", or the texts joined. None when there is no result.
std::unique_ptr<ScriptValue> CommandEvaluate(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
