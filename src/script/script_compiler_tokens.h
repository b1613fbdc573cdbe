#pragma once

// The compiler's token table and data pool: the token operations, the finders, the name classes
// and the compilation of one word into one token.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/compiled_script.h"
#include "script/script_name_table.h"

namespace tarn {

// Code words of one list: the script's code or a separate list that a caller inspects first.
using ScriptCode = ScriptList<uint32_t>;

// One word of an expression being compiled: a view of its text, or of a sign merged with its
// number.
struct ScriptExpressionWord {
  std::string_view text;
  // Merged into the sign before it.
  bool removed = false;
};

// One argument of a call being compiled: its text, and whether that is one word or one text
// literal as it stands.
struct ScriptArgumentText {
  std::string_view text;
  bool single = false;
};

// What compiling one expression works in, kept per nesting depth so that each expression reuses
// the buffers of the one before it at its depth.
struct ScriptExpressionBuffers {
  std::string merged;
  std::vector<ScriptExpressionWord> words;
  ScriptCode operands;
  // Of a call's argument list at this depth: the texts read and the tokens compiled.
  std::vector<ScriptArgumentText> argument_texts;
  ScriptCode arguments;
};

// Everything one compile builds besides the code. The running value-cell counter lives here, so
// compiles never share it.
struct ScriptCompileState {
  explicit ScriptCompileState(CompiledScript& script) : out(script) {}

  CompiledScript& out;
  int32_t value_cell_counter = 0;
  // First token of each name, for the finders; Command and Word tokens never change kind. A
  // Command named in the command table is found by its row, others by name.
  std::vector<uint32_t> command_tokens;
  ScriptNameTable commands;
  ScriptNameTable words;
  // Nesting of expressions being compiled, and whether the too-deep box was shown.
  int expression_depth = 0;
  bool expression_depth_reported = false;
  // By depth, each in its own block, so that deeper ones never move the buffers of an
  // expression in progress.
  std::vector<std::unique_ptr<ScriptExpressionBuffers>> expression_buffers;
  // The operand of each one-byte word once compiled: such operands are shared tokens.
  std::vector<uint32_t> one_byte_operands;
};

uint32_t ScriptTokenWordAdd(ScriptCompileState& state, std::string_view name);
uint32_t ScriptTokenStringLiteralAdd(ScriptCompileState& state, std::string_view text);
uint32_t ScriptTokenIntegerLiteralAdd(ScriptCompileState& state, int32_t value);
uint32_t ScriptTokenFlagArrayAdd(ScriptCompileState& state, std::string_view name);
uint32_t ScriptTokenStringVariableAdd(ScriptCompileState& state, std::string_view name);
uint32_t ScriptTokenValueCellAdd(ScriptCompileState& state);

// The shared token of that name: the first one in table order, made when there is none.
uint32_t ScriptTokenCommandShared(ScriptCompileState& state, std::string_view name);
uint32_t ScriptTokenWordShared(ScriptCompileState& state, std::string_view name);
// A token index that names no token.
inline constexpr uint32_t kScriptNoToken = UINT32_MAX;
// The shared token of a row or name whose token is not kept by row: found by name or made.
uint32_t ScriptTokenCommandSharedFind(ScriptCompileState& state, std::string_view name,
                                      int32_t row);
// The same for a name already looked up in the command table (its row, or kCommandCount). A
// row's token, once made, is kept by row: only a row's first use and names outside the table
// take the call.
inline uint32_t ScriptTokenCommandShared(ScriptCompileState& state, std::string_view name,
                                         int32_t row) {
  if (size_t(row) < state.command_tokens.size() &&
      state.command_tokens[size_t(row)] != kScriptNoToken) {
    return state.command_tokens[size_t(row)];
  }
  return ScriptTokenCommandSharedFind(state, name, row);
}
// The shared Command token of "=", the evaluator of expressions.
uint32_t ScriptTokenEvaluator(ScriptCompileState& state);

// What a token index outside the table reads as: no kind the compiler or executor acts on.
inline constexpr auto kScriptTokenKindNone = static_cast<ScriptTokenKind>(0xFFFFFFFF);

// Reading tokens back; an index or offset outside the tables reads as 0 or an empty name.
inline ScriptTokenKind ScriptTokenKindGet(const CompiledScript& script, uint32_t token) {
  return token < script.tokens.size() ? script.tokens[token].kind : kScriptTokenKindNone;
}
std::string_view ScriptTokenNameGet(const CompiledScript& script, uint32_t token);
// Whether the token's name is exactly `name` (begins with `prefix`), read without a search for
// its end.
inline bool ScriptTokenNameIs(const CompiledScript& script, uint32_t token, std::string_view name) {
  if (token >= script.tokens.size()) return name.empty();
  const size_t offset = script.tokens[token].name;
  const auto& pool = script.pool;
  if (offset >= pool.size()) return name.empty();
  if (pool.size() - offset <= name.size()) return ScriptTokenNameGet(script, token) == name;
  return pool[offset + name.size()] == 0 &&
         ScriptNamesEqual(reinterpret_cast<const char*>(pool.data()) + offset, name.data(),
                          name.size());
}
inline bool ScriptTokenNameStarts(const CompiledScript& script, uint32_t token,
                                  std::string_view prefix) {
  if (token >= script.tokens.size()) return prefix.empty();
  const size_t offset = script.tokens[token].name;
  const auto& pool = script.pool;
  if (offset >= pool.size()) return prefix.empty();
  if (pool.size() - offset < prefix.size()) {
    return ScriptTokenNameGet(script, token).starts_with(prefix);
  }
  return std::memcmp(pool.data() + offset, prefix.data(), prefix.size()) == 0;
}
// The token's value offset (the pool offset of its i32 or text).
inline uint32_t ScriptTokenValueGet(const CompiledScript& script, uint32_t token) {
  return token < script.tokens.size() ? script.tokens[token].value : 0;
}
// The i32 at a pool offset.
inline int32_t ScriptPoolIntegerGet(const CompiledScript& script, uint32_t offset) {
  int32_t value = 0;
  if (offset <= script.pool.size() && script.pool.size() - offset >= sizeof value) {
    std::memcpy(&value, script.pool.data() + offset, sizeof value);
  }
  return value;
}
inline void ScriptPoolIntegerSet(CompiledScript& script, uint32_t offset, int32_t value) {
  if (offset <= script.pool.size() && script.pool.size() - offset >= sizeof value) {
    std::memcpy(script.pool.data() + offset, &value, sizeof value);
  }
}
// The NUL-terminated text at a pool offset.
std::string_view ScriptPoolTextGet(const CompiledScript& script, uint32_t offset);

// A FlagArray or StringVariable token becomes the element that the index token selects; any
// other token stays as it is (false).
bool ScriptTokenElementMake(CompiledScript& script, uint32_t token, uint32_t index);
// "Flag" or "GlobalFlag".
bool FlagNameCheck(std::string_view name);
// The special string variables and "String" or "GlobalString".
bool StringVariableNameCheck(std::string_view name);

// One word to one token: a text literal, a number, a command, a variable or a shared Word.
uint32_t ScriptOperandCompile(ScriptCompileState& state, std::string_view word);

// Words of the statement that begins at pos: argument count + 2 for a Command, else 1 (never
// past the end of the list); the first form for a first token of a known kind.
inline size_t ScriptStatementLength(const ScriptCode& code, size_t pos, ScriptTokenKind kind) {
  size_t length = 1;
  if (kind == ScriptTokenKind::Command && pos + 1 < code.size()) length = size_t{code[pos + 1]} + 2;
  return std::min(length, code.size() - pos);
}
inline size_t ScriptStatementLength(const CompiledScript& script, const ScriptCode& code,
                                    size_t pos) {
  return ScriptStatementLength(code, pos, ScriptTokenKindGet(script, code[pos]));
}

}  // namespace tarn
