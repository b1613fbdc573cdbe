/*
 * Writes a compiled script as text, first its code split into statements and then its tokens, with
 * columns chosen by kind. The split uses the same statement length as the label linker, so each
 * code line begins where the linker sees a statement. Listing changes nothing in the script, and a
 * label's value shows its code position only once the labels are linked.
 */
#include "script/script_compiler_listing.h"

#include "script/script_compiler_tokens.h"

namespace tarn {

namespace {

std::string Escaped(std::string_view text) {
  std::string out;
  // Working byte by byte is enough for CP932: tab, CR and LF lie below 0x40, where no second byte
  // of a double-byte character falls.
  for (char c : text) {
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

// Literals, for example, keep 0 as their name; that is a valid pool offset, so printing it would
// show an unrelated text.
bool HasName(ScriptTokenKind kind) {
  switch (kind) {
    case ScriptTokenKind::Command:
    case ScriptTokenKind::Word:
    case ScriptTokenKind::NamedInteger:
    case ScriptTokenKind::NamedString:
    case ScriptTokenKind::FlagArray:
    case ScriptTokenKind::StringVariable:
    case ScriptTokenKind::FlagElement:
    case ScriptTokenKind::StringElement:
      return true;
    default:
      return false;
  }
}

// Kinds whose value field is a pool offset.
bool HasValueOffset(const ScriptToken& token) {
  switch (token.kind) {
    case ScriptTokenKind::Word:
    case ScriptTokenKind::NamedInteger:
    case ScriptTokenKind::NamedString:
    case ScriptTokenKind::IntegerLiteral:
    case ScriptTokenKind::StringLiteral:
      return true;
    default:
      return false;
  }
}

std::string ValueColumn(const CompiledScript& script, const ScriptToken& token) {
  switch (token.kind) {
    case ScriptTokenKind::Word:
    case ScriptTokenKind::NamedInteger:
    case ScriptTokenKind::IntegerLiteral:
      return std::to_string(ScriptPoolIntegerGet(script, token.value));
    case ScriptTokenKind::NamedString:
    case ScriptTokenKind::StringLiteral:
      return Escaped(ScriptPoolTextGet(script, token.value));
    default:
      return std::to_string(token.value);
  }
}

std::string ExtraColumn(const CompiledScript& script, const ScriptToken& token) {
  if (token.kind == ScriptTokenKind::FlagElement || token.kind == ScriptTokenKind::StringElement) {
    for (size_t i = 0; i < script.tokens.size(); ++i) {
      const ScriptToken& other = script.tokens[i];
      // ScriptTokenElementMake copies the index token's value into extra, so an equal pool offset
      // finds that token: if token 4 has its integer at offset 120, an element with extra 120
      // shows #4.
      if (HasValueOffset(other) && other.value == token.extra) {
        std::string column = "#";
        column += std::to_string(i);
        return column;
      }
    }
  }
  // The cast shows stored negatives as such: 0xFFFFFFFF prints as -1.
  return std::to_string(static_cast<int32_t>(token.extra));
}

}  // namespace

std::string ScriptListingWrite(const CompiledScript& script) {
  std::string out = "code\n";
  const ScriptCode& code = script.code;
  for (size_t pos = 0; pos < code.size();) {
    // At least 1 and cut at the end of the code, so the loop moves on and code[i] stays in range
    // even if an argument count is too large.
    size_t length = ScriptStatementLength(script, code, pos);
    out += std::to_string(pos);
    for (size_t i = pos; i < pos + length; ++i) {
      out += '\t';
      out += std::to_string(code[i]);
    }
    out += '\n';
    pos += length;
  }
  out += "tokens\n";
  for (size_t i = 0; i < script.tokens.size(); ++i) {
    const ScriptToken& token = script.tokens[i];
    out += std::to_string(i);
    out += '\t';
    out += std::to_string(static_cast<uint32_t>(token.kind));
    out += '\t';
    if (HasName(token.kind)) out += Escaped(ScriptPoolTextGet(script, token.name));
    out += '\t';
    out += ValueColumn(script, token);
    out += '\t';
    out += ExtraColumn(script, token);
    out += '\n';
  }
  out += "cells\t";
  out += std::to_string(script.value_cell_count);
  out += '\n';
  return out;
}

}  // namespace tarn
