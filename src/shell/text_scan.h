#pragma once

// Scans over CP932 text that step over double-byte characters (their second byte never
// matches a single-byte character) and never step over the end of the text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// The first occurrence of a single-byte character in a NUL-terminated text, or null when it is
// absent (the NUL itself is never found).
const char* DbcsCharFind(const char* text, char character);
char* DbcsCharFind(char* text, char character);

// Field `index` (from 0) of a text whose fields end at `separator` or at the end (or a NUL).
// nullopt when the field would start at the end; an empty field between two separators is an
// empty string.
std::optional<std::string> StringFieldGet(std::string_view text, char separator, int32_t index);

// Word `word_number` (from 1) of a command line: words are separated by runs of blanks, a
// double quote toggles a state in which blanks do not separate, and quotes are not copied. The
// word goes into `output` (at most capacity - 1 bytes, never half a character) with an end
// byte; `word_count` receives the number of words of the whole text. Returns the bytes written
// including the end byte, 0 when there is no output (or no room), -1 for a null text.
int32_t StringWordGet(const char* text, int32_t word_number, char* output, size_t capacity,
                      int32_t* word_count = nullptr);

inline bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A number as a 32-bit strtol with base 0 reads it (leading blanks, optional sign, decimal, 0x
// hexadecimal, leading 0 octal, saturating); *length, when given, gets the bytes read, 0 when there
// is no number (which reads 0).
int32_t NumberParse(std::string_view text, size_t* length = nullptr);

}  // namespace tarn
