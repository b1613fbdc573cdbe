#pragma once

// Expressions and argument lists. An expression becomes one result token, preceded by the code
// that computes it; a multi-word expression becomes a call of "=" over its words in written
// order, which the "=" command evaluates with precedence at run time.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/script_compiler_tokens.h"

namespace tarn {

// Appends the code that computes the expression to code; returns the result token (token 0
// with no code for an empty expression).
uint32_t ScriptExpressionCompile(ScriptCompileState& state, std::string_view expression,
                                 ScriptCode& code);

// Compiles the group "(a, b, ...)": appends the code that prepares the arguments and then the n
// argument tokens to code; returns n.
size_t ScriptArgumentsCompile(ScriptCompileState& state, std::string_view group, ScriptCode& code);

// Position of the first statement of code that begins with token, or code.size().
size_t ScriptStatementStartFind(const CompiledScript& script, const ScriptCode& code,
                                uint32_t token);
// The first statement of code that begins with token gets replacement in its place; false when
// no statement begins with token.
bool ScriptStatementStartReplace(const CompiledScript& script, ScriptCode& code, uint32_t token,
                                 uint32_t replacement);

}  // namespace tarn
