#pragma once

// Script text to compiled script.

#include <cstdint>
#include <span>
#include <string_view>

#include "script/compiled_script.h"
#include "script/script_compiler_tokens.h"

namespace tarn {

// Compiles Shift-JIS script text into `out`. True when compiled; false when a source check
// failed (after its box), and `out` is then left as the compiler left it. Commands and labels
// that do not exist are only reported in boxes: the compile still succeeds.
bool ScriptCompile(std::span<const uint8_t> text, CompiledScript& out);
// The same over a text the compile may overwrite: it is normalised where it lies, so a loaded
// file is never copied, and is no script text afterwards.
bool ScriptCompileInPlace(std::span<uint8_t> text, CompiledScript& out);

// The statement loop over normalised text: appends code, tokens and pool to state.out.
void ScriptStatementsCompile(ScriptCompileState& state, std::string_view text);
// Links braces and labels, then reports the arguments that name no label.
void ScriptLabelsLink(CompiledScript& script);

}  // namespace tarn
