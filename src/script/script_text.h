#pragma once

// Lexical rules that every pass over script text shares.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "platform/win_constants.h"

namespace tarn {

// A scan stops at the end of the buffer or at its first NUL, whichever comes first.
inline std::string_view ScriptTextBound(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

constexpr bool ScriptIsBlank(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

inline bool ScriptIsCommentStart(std::string_view text, size_t pos) {
  return text[pos] == '/' && pos + 1 < text.size() && text[pos + 1] == '/';
}

// Position of the LF that ends the comment at pos, or the end of the text.
inline size_t ScriptCommentEnd(std::string_view text, size_t pos) {
  size_t lf = text.find('\n', pos);
  return lf == std::string_view::npos ? text.size() : lf;
}

// A 256-entry membership table for a set of bytes; scans test every byte against such sets.
class ScriptByteSet {
 public:
  constexpr explicit ScriptByteSet(std::string_view bytes) {
    for (char c : bytes) members_[static_cast<uint8_t>(c)] = true;
  }
  constexpr bool Contains(char c) const { return members_[static_cast<uint8_t>(c)]; }
  // This set and one byte more.
  constexpr ScriptByteSet With(char c) const {
    ScriptByteSet set = *this;
    set.members_[static_cast<uint8_t>(c)] = true;
    return set;
  }

 private:
  bool members_[256] = {};
};

// The first bytes of double-byte pairs.
inline constexpr ScriptByteSet kScriptLeadBytes = [] {
  char bytes[256] = {};
  size_t count = 0;
  for (int byte = 0; byte < 256; ++byte) {
    if (Cp932IsLeadByte(static_cast<uint8_t>(byte))) bytes[count++] = static_cast<char>(byte);
  }
  return ScriptByteSet(std::string_view(bytes, count));
}();

// 2 for a double-byte pair, else 1; a lead byte as the last byte stands alone.
inline size_t ScriptCharLength(std::string_view text, size_t pos) {
  return kScriptLeadBytes.Contains(text[pos]) && pos + 1 < text.size() ? 2 : 1;
}

// Position of the first character from pos whose first byte is in stops, pairs kept whole, or
// the end of the text.
inline size_t ScriptRunEnd(std::string_view text, size_t pos, const ScriptByteSet& stops) {
  while (pos < text.size() && !stops.Contains(text[pos])) {
    pos += kScriptLeadBytes.Contains(text[pos]) ? 2 : 1;
  }
  return std::min(pos, text.size());
}

// Blank and + - * = / ( ) " ? ^ | & ! % [ ] > < ; : { } (a comma belongs to words).
inline constexpr ScriptByteSet kScriptSeparators(" +-*=/()\"?^|&!%[]><;:{}");

inline bool ScriptIsSeparator(char c) {
  return kScriptSeparators.Contains(c);
}

// Position of the double quote that closes the string opening at pos, or the end of the text.
inline size_t ScriptQuoteEnd(std::string_view text, size_t pos) {
  static constexpr ScriptByteSet kQuote("\"");
  return ScriptRunEnd(text, pos + 1, kQuote);
}

// Position of the closer that matches the opener at pos, counted by depth, or the end of the
// text. With skip_quotes, openers and closers inside double quotes do not count.
inline size_t ScriptGroupEnd(std::string_view text, size_t pos, bool skip_quotes) {
  char open = text[pos];
  char close = open == '(' ? ')' : open == '[' ? ']' : '}';
  int depth = 0;
  for (; pos < text.size(); pos += ScriptCharLength(text, pos)) {
    char c = text[pos];
    if (skip_quotes && c == '"') {
      pos = ScriptQuoteEnd(text, pos);
      if (pos == text.size()) break;
    } else if (c == open) {
      ++depth;
    } else if (c == close && --depth == 0) {
      return pos;
    }
  }
  return text.size();
}

// Position of the next separator from pos, double-byte pairs kept whole, or the end.
inline size_t ScriptWordEnd(std::string_view text, size_t pos) {
  return ScriptRunEnd(text, pos, kScriptSeparators);
}

// At most max_bytes bytes of text from start, never ending inside a double-byte pair; with
// stop_at_line_end the excerpt also ends before CR or LF.
inline std::string ScriptExcerpt(std::string_view text, size_t start, size_t max_bytes,
                                 bool stop_at_line_end = false) {
  size_t end = start;
  while (end < text.size()) {
    if (stop_at_line_end && (text[end] == '\r' || text[end] == '\n')) break;
    size_t length = ScriptCharLength(text, end);
    if (end + length - start > max_bytes) break;
    end += length;
  }
  return std::string(text.substr(start, end - start));
}

inline constexpr std::string_view kScriptCompilerErrorCaption = "Tarn Compiler Error";

// A box of the compiler: caption "Tarn Compiler Error", no owner window. Returns the answer.
int ScriptCompilerErrorShow(const std::string& text, MessageBoxButtons buttons);
// The same with an OK button for a format whose one %s is the name.
void ScriptCompilerNameBoxShow(const char* format, std::string_view name);

// printf into a string; the compiler's box texts are printf formats.
std::string ScriptFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace tarn
