/*
 * Links a compiled script in one walk over its statements: a label standing as a statement gets
 * its own code position as its slot, and a closed pair of braces gets the positions that lead from
 * one to the other. Word arguments whose label has no slot yet are set aside and checked after the
 * walk, because the label may stand further down. A label and its uses meet through a shared
 * token, whose slot lies in the pool. Problems open a message box and linking goes on.
 */
#include <cstdint>
#include <string_view>
#include <vector>

#include "script/script_compiler.h"
#include "script/script_text.h"

namespace tarn {

namespace {

constexpr const char* kBraceText = "\x8A\x87\x8C\xCA\x91\xCE\x89\x9E\x83G\x83\x89\x81[";
// The literal is split before the d because a hex escape takes in every hex digit that follows it;
// joined, the d would become part of the escape.
constexpr const char* kLabelRepetitionText =
    "LABEL repetition (\x93\xAF\x88\xEA\x83\x89\x83x\x83\x8B\x82\xAA\x8F"
    "d\x95\xA1\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7) \n\nString:[%s]";
constexpr const char* kLabelNotFoundText =
    "LABEL not found (\x91\xCE\x89\x9E\x83\x89\x83x\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8"
    "\x82\xDC\x82\xB9\x82\xF1) \n\nString:[%s]";

constexpr std::string_view kBraceOpen = "{";
constexpr std::string_view kBraceClose = "}";
constexpr std::string_view kElse = "else";
// Their second argument names a label of another script.
constexpr std::string_view kCrossScriptPrefixes[] = {"ScriptJump", "ScriptCall"};
constexpr size_t kCrossScriptLabelArgument = 1;
// Words that are no labels when they stand as arguments: these one-byte names and "else".
constexpr ScriptByteSet kNonLabelBytes("{}=+-/*%<>");

// The token's value is a pool offset and the slot is the int32_t stored there; the linker takes a
// negative slot as not set yet.
int32_t WordSlotGet(const CompiledScript& script, uint32_t token) {
  return ScriptPoolIntegerGet(script, ScriptTokenValueGet(script, token));
}

void WordSlotSet(CompiledScript& script, uint32_t token, size_t value) {
  ScriptPoolIntegerSet(script, ScriptTokenValueGet(script, token), static_cast<int32_t>(value));
}

// The first byte of the token's name (0 for none): most names are told apart by it alone.
char NameFirst(const CompiledScript& script, uint32_t token) {
  if (token >= script.tokens.size()) return 0;
  const size_t offset = script.tokens[token].name;
  return offset < script.pool.size() ? static_cast<char>(script.pool[offset]) : 0;
}

// What a Word token's name makes of it when the labels are linked.
enum class WordRole { Label, BraceOpen, BraceClose, Else };

WordRole WordRoleGet(const CompiledScript& script, uint32_t token) {
  // The first byte picks the one name worth comparing in full, so a longer name such as "{a" still
  // ends up as a Label.
  switch (NameFirst(script, token)) {
    case '{':
      if (ScriptTokenNameIs(script, token, kBraceOpen)) return WordRole::BraceOpen;
      break;
    case '}':
      if (ScriptTokenNameIs(script, token, kBraceClose)) return WordRole::BraceClose;
      break;
    case 'e':
      if (ScriptTokenNameIs(script, token, kElse)) return WordRole::Else;
      break;
    default:
      break;
  }
  return WordRole::Label;
}

// The kind check matters because literals keep name offset 0, which reads as whatever text begins
// the pool.
bool IsWordNamed(const CompiledScript& script, uint32_t token, std::string_view name) {
  return ScriptTokenKindGet(script, token) == ScriptTokenKind::Word &&
         ScriptTokenNameIs(script, token, name);
}

bool NonLabelWordIs(const CompiledScript& script, uint32_t token) {
  const char first = NameFirst(script, token);
  if (kNonLabelBytes.Contains(first)) {
    return ScriptTokenNameIs(script, token, std::string_view(&first, 1));
  }
  return first == 'e' && ScriptTokenNameIs(script, token, kElse);
}

bool CrossScriptCommandIs(const CompiledScript& script, uint32_t command) {
  for (std::string_view prefix : kCrossScriptPrefixes) {
    if (ScriptTokenNameStarts(script, command, prefix)) return true;
  }
  return false;
}

// Position of the statement after the one at pos.
size_t StatementNext(const CompiledScript& script, size_t pos) {
  return pos + ScriptStatementLength(script, script.code, pos);
}

}  // namespace

void ScriptLabelsLink(CompiledScript& script) {
  const ScriptCode& code = script.code;
  auto word_at = [&](size_t pos, std::string_view name) {
    return pos < code.size() && IsWordNamed(script, code[pos], name);
  };
  // The "{" statements still open, innermost last; a "}" closes the innermost.
  std::vector<size_t> open;
  // Arguments that name no label yet: the label may still come. A slot, once set, stays set,
  // so the others are settled where they stand.
  std::vector<uint32_t> unresolved;
  for (size_t pos = 0; pos < code.size();) {
    const uint32_t token = code[pos];
    const ScriptTokenKind kind = ScriptTokenKindGet(script, token);
    const size_t end = pos + ScriptStatementLength(code, pos, kind);
    if (kind == ScriptTokenKind::Command) {
      if (NameFirst(script, token) == 'i' && ScriptTokenNameIs(script, token, "if") &&
          !word_at(end, kBraceOpen)) {
        ScriptCompilerErrorShow(kBraceText, MessageBoxButtons::Ok);
      }
      // A Command is followed by its argument count, so arguments begin at pos + 2; the word at
      // pos + 3 has argument index 1.
      for (size_t at = pos + 2; at < end; ++at) {
        const uint32_t argument = code[at];
        if (ScriptTokenKindGet(script, argument) != ScriptTokenKind::Word) continue;
        if (WordSlotGet(script, argument) >= 0 || NonLabelWordIs(script, argument)) continue;
        if (at - pos - 2 == kCrossScriptLabelArgument && CrossScriptCommandIs(script, token)) {
          continue;
        }
        unresolved.push_back(static_cast<uint32_t>(at));
      }
    } else if (kind == ScriptTokenKind::Word) {
      const WordRole role = WordRoleGet(script, token);
      if (role == WordRole::BraceOpen) {
        open.push_back(pos);
      } else if (role == WordRole::BraceClose && !open.empty()) {
        const size_t opener = open.back();
        open.pop_back();
        const size_t after = end;
        const size_t block = after < code.size() ? StatementNext(script, after) : after;
        // With "{" at 10, "}" at 20, "else" at 21 and "{" at 22, the opener's slot becomes 22;
        // without the else it becomes 20. The closer's slot becomes 10 either way. The second "{"
        // has not been walked yet, so its position comes from the statement length.
        bool else_block = word_at(after, kElse) && word_at(block, kBraceOpen);
        WordSlotSet(script, code[opener], else_block ? block : pos);
        WordSlotSet(script, token, opener);
      } else if (role == WordRole::Label) {
        // The first definition keeps the slot and later ones are only reported. Slots persist in
        // the pool, so linking the same script twice would report its labels as repeated.
        if (WordSlotGet(script, token) >= 0) {
          ScriptCompilerNameBoxShow(kLabelRepetitionText, ScriptTokenNameGet(script, token));
        } else {
          WordSlotSet(script, token, pos);
        }
      }
    }
    pos = end;
  }
  for (const uint32_t at : unresolved) {
    // A name used several times without a label shows one box for each use.
    if (WordSlotGet(script, code[at]) >= 0) continue;
    ScriptCompilerNameBoxShow(kLabelNotFoundText, ScriptTokenNameGet(script, code[at]));
  }
}

}  // namespace tarn
