#pragma once

// Expressions and argument lists. An expression becomes one result token, preceded by the code
// that computes it; a multi-word expression becomes a call of "=" over its words in written
// order, which the "=" command evaluates with precedence at run time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "script/script_compiler_tokens.h"

namespace tarn {

// Appends the code that computes the expression to code; returns the result token (token 0
// with no code for an empty expression).
uint32_t ScriptExpressionCompile(ScriptCompileState& state, std::string_view expression,
                                 ScriptCode& code);

// Reads the argument list whose "(" is at text[open] where it lies, into the arguments of the
// current depth; returns the position of its ")", or text.size() when it has none.
size_t ScriptArgumentsSplit(ScriptCompileState& state, std::string_view text, size_t open);
// Compiles the arguments that the split read: appends the code that prepares them to code and
// returns their tokens, valid until the next list at this depth.
std::span<const uint32_t> ScriptArgumentsCompile(ScriptCompileState& state, ScriptCode& code);

// Position of the first statement of code from `from` on that begins with token, or
// code.size().
size_t ScriptStatementStartFind(const CompiledScript& script, const ScriptCode& code,
                                uint32_t token, size_t from);
// That statement gets replacement in its place; false when no statement begins with token.
bool ScriptStatementStartReplace(const CompiledScript& script, ScriptCode& code, uint32_t token,
                                 uint32_t replacement, size_t from);

}  // namespace tarn
