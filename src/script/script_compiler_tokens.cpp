/*
 * Turns words of script text into tokens and stores their names, texts and integers in one byte
 * pool, to which tokens refer by offset. ScriptOperandCompile sorts a word by its first bytes into
 * a text literal, a number or a name, and names go on to commands, variables or Words. Commands
 * and Words are looked up before one is made, so equal names can share a token, while each
 * variable use gets a new token that ScriptTokenElementMake may later turn into an element.
 */
#include "script/script_compiler_tokens.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "script/command_table.h"
#include "script/script_names.h"
#include "shell/text_scan.h"

namespace tarn {

namespace {

// With 12 bytes in the pool, "abc" goes to offset 12 and leaves 16, the closing NUL included.
// Offsets stay valid while the pool grows, which pointers need not.
uint32_t PoolAppendText(CompiledScript& script, std::string_view text) {
  auto offset = static_cast<uint32_t>(script.pool.size());
  script.pool.insert(script.pool.end(), text.begin(), text.end());
  script.pool.push_back(0);
  return offset;
}

// The copy of a name that PoolAppendText put at the offset.
std::string_view PoolName(const CompiledScript& script, uint32_t offset, size_t size) {
  return {reinterpret_cast<const char*>(script.pool.data()) + offset, size};
}

uint32_t PoolAppendInteger(CompiledScript& script, int32_t value) {
  auto offset = static_cast<uint32_t>(script.pool.size());
  script.pool.resize(script.pool.size() + sizeof value);
  // Texts of any length may come before, so the offset may not be aligned for an int32_t; memcpy
  // copes with that.
  std::memcpy(script.pool.data() + offset, &value, sizeof value);
  return offset;
}

uint32_t TokenAdd(ScriptCompileState& state, const ScriptToken& token) {
  state.out.tokens.push_back(token);
  return static_cast<uint32_t>(state.out.tokens.size() - 1);
}

// A new Command token, kept for the finders as the first of its row or its name.
uint32_t CommandTokenAdd(ScriptCompileState& state, std::string_view name, int32_t row) {
  const uint32_t name_offset = PoolAppendText(state.out, name);
  const uint32_t index = TokenAdd(state, {ScriptTokenKind::Command, name_offset, 0, 0});
  if (row == kCommandCount) {
    state.commands.Insert(state.out, index, PoolName(state.out, name_offset, name.size()));
  } else {
    if (state.command_tokens.empty()) state.command_tokens.resize(kCommandCount, kScriptNoToken);
    if (state.command_tokens[size_t(row)] == kScriptNoToken)
      state.command_tokens[size_t(row)] = index;
  }
  return index;
}

// Up to 9 decimal digits that begin with no 0 fit an int32_t as they are; other numbers (octal,
// hexadecimal, long ones that saturate) take the full parse.
int32_t NumberCompile(std::string_view word) {
  // The word must begin with a digit or with a sign and a digit, which ScriptOperandCompile
  // checks. Nine digits reach at most 999999999, so neither the value nor its negation overflows.
  constexpr size_t kPlainDigitsMax = 9;
  const bool sign = word[0] == '+' || word[0] == '-';
  const std::string_view digits = word.substr(sign ? 1 : 0);
  if (digits[0] != '0') {
    int32_t value = 0;
    size_t count = 0;
    while (count < digits.size() && count < kPlainDigitsMax && IsDigit(digits[count])) {
      value = value * 10 + (digits[count] - '0');
      ++count;
    }
    // "-12x" stops at the x and gives -12, while "1234567890" still has a digit after nine and
    // goes to NumberParse.
    if (count == digits.size() || !IsDigit(digits[count])) return word[0] == '-' ? -value : value;
  }
  size_t length = 0;
  return NumberParse(word, &length);
}

// A word that is no literal: a command, a variable or a shared Word.
uint32_t NameOperandCompile(ScriptCompileState& state, std::string_view word) {
  if (const int32_t row = CommandTableFind(word); row != kCommandCount) {
    return ScriptTokenCommandShared(state, word, row);
  }
  // Each use gets its own token: ScriptTokenElementMake changes it in place, and a shared one
  // would give every use the same index.
  if (FlagNameCheck(word)) return ScriptTokenFlagArrayAdd(state, word);
  if (StringVariableNameCheck(word)) return ScriptTokenStringVariableAdd(state, word);
  return ScriptTokenWordShared(state, word);
}

}  // namespace

// Makes a token even if the name already has one, so each call yields a separate slot;
// ScriptTokenWordShared searches first.
uint32_t ScriptTokenWordAdd(ScriptCompileState& state, std::string_view name) {
  uint32_t name_offset = PoolAppendText(state.out, name);
  uint32_t slot = PoolAppendInteger(state.out, kScriptWordUnresolved);
  uint32_t index = TokenAdd(state, {ScriptTokenKind::Word, name_offset, slot,
                                    static_cast<uint32_t>(kScriptWordUnresolved)});
  state.words.Insert(state.out, index, PoolName(state.out, name_offset, name.size()));
  return index;
}

uint32_t ScriptTokenStringLiteralAdd(ScriptCompileState& state, std::string_view text) {
  return TokenAdd(state, {ScriptTokenKind::StringLiteral, 0, PoolAppendText(state.out, text), 0});
}

uint32_t ScriptTokenIntegerLiteralAdd(ScriptCompileState& state, int32_t value) {
  return TokenAdd(state,
                  {ScriptTokenKind::IntegerLiteral, 0, PoolAppendInteger(state.out, value), 0});
}

uint32_t ScriptTokenFlagArrayAdd(ScriptCompileState& state, std::string_view name) {
  return TokenAdd(state, {ScriptTokenKind::FlagArray, PoolAppendText(state.out, name), 0, 0});
}

uint32_t ScriptTokenStringVariableAdd(ScriptCompileState& state, std::string_view name) {
  return TokenAdd(state, {ScriptTokenKind::StringVariable, PoolAppendText(state.out, name), 0, 0});
}

uint32_t ScriptTokenValueCellAdd(ScriptCompileState& state) {
  // The value is the cell's number itself, 0 for the first of a compile, and no pool offset.
  auto cell = static_cast<uint32_t>(state.value_cell_counter++);
  return TokenAdd(state, {ScriptTokenKind::ValueCell, 0, cell, 0});
}

uint32_t ScriptTokenCommandShared(ScriptCompileState& state, std::string_view name) {
  return ScriptTokenCommandShared(state, name, CommandTableFind(name));
}

// A table row gets a new token without a search, so call this only when no token is kept for the
// row, as the inline ScriptTokenCommandShared does.
uint32_t ScriptTokenCommandSharedFind(ScriptCompileState& state, std::string_view name,
                                      int32_t row) {
  // Only names outside the table go by name.
  if (row != kCommandCount) return CommandTokenAdd(state, name, row);
  const std::optional<uint32_t> found = state.commands.Find(state.out, name);
  return found ? *found : CommandTokenAdd(state, name, row);
}

uint32_t ScriptTokenEvaluator(ScriptCompileState& state) {
  // The row is the same for every compile and is looked up once; the token belongs to one compile
  // and is not kept here.
  static const int32_t row = CommandTableFind("=");
  return ScriptTokenCommandShared(state, "=", row);
}

uint32_t ScriptTokenWordShared(ScriptCompileState& state, std::string_view name) {
  const std::optional<uint32_t> found = state.words.Find(state.out, name);
  return found ? *found : ScriptTokenWordAdd(state, name);
}

std::string_view ScriptTokenNameGet(const CompiledScript& script, uint32_t token) {
  return token < script.tokens.size() ? ScriptPoolTextGet(script, script.tokens[token].name) : "";
}

std::string_view ScriptPoolTextGet(const CompiledScript& script, uint32_t offset) {
  if (offset >= script.pool.size()) return "";
  std::string_view rest(reinterpret_cast<const char*>(script.pool.data()) + offset,
                        script.pool.size() - offset);
  // Without a NUL, find gives npos and the view runs to the end of the pool.
  return rest.substr(0, rest.find('\0'));
}

bool ScriptTokenElementMake(CompiledScript& script, uint32_t token, uint32_t index) {
  if (token >= script.tokens.size()) return false;
  ScriptToken& variable = script.tokens[token];
  if (variable.kind == ScriptTokenKind::FlagArray) {
    variable.kind = ScriptTokenKind::FlagElement;
  } else if (variable.kind == ScriptTokenKind::StringVariable) {
    variable.kind = ScriptTokenKind::StringElement;
  } else {
    return false;
  }
  // Copies the index token's value, which for a literal is a pool offset and not the number. A
  // second call on the same token returns false, its kind having changed.
  variable.extra = ScriptTokenValueGet(script, index);
  return true;
}

bool FlagNameCheck(std::string_view name) {
  return name == kFlagName || name == kGlobalFlagName;
}

bool StringVariableNameCheck(std::string_view name) {
  return name == kProtagonistName || name == kTempGlobalStringName || name == kGeneralStringName ||
         name == kStringName || name == kGlobalStringName;
}

uint32_t ScriptOperandCompile(ScriptCompileState& state, std::string_view word) {
  if (!word.empty() && word[0] == '"') {
    std::string_view text = word.substr(1);
    return ScriptTokenStringLiteralAdd(state, text.substr(0, text.find('"')));
  }
  // "-5" is a number, but "-" alone or "-a" is a name.
  bool signed_number = word.size() >= 2 && (word[0] == '+' || word[0] == '-') && IsDigit(word[1]);
  if ((!word.empty() && IsDigit(word[0])) || signed_number) {
    return ScriptTokenIntegerLiteralAdd(state, NumberCompile(word));
  }
  if (word.size() == 1) {
    if (state.one_byte_operands.empty()) state.one_byte_operands.resize(256, kScriptNoToken);
    // The cast keeps bytes from 0x80 up from becoming negative indexes where char is signed.
    // NameOperandCompile does not touch this vector, so the reference stays valid across the call.
    uint32_t& kept = state.one_byte_operands[static_cast<uint8_t>(word[0])];
    if (kept == kScriptNoToken) kept = NameOperandCompile(state, word);
    return kept;
  }
  return NameOperandCompile(state, word);
}

}  // namespace tarn
