/*
 * Splits text into fields, words and numbers for callers that hold CP932 strings. The character
 * search and both splitters advance by whole characters, so the second byte of a double-byte
 * character is not taken for a separator. The number reader works byte by byte and relies on
 * DigitValue to end at the first byte that is no digit of its base.
 */
#include "shell/text_scan.h"

#include <limits>

#include "platform/cp932.h"

namespace tarn {

namespace {

// 99 lies above every base in use, so one test against the base rejects both foreign characters
// and digits too large for it: 'g' gives 16 and ends a hexadecimal number.
int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

}  // namespace

const char* DbcsCharFind(const char* text, char character) {
  if (character == '\0') return nullptr;
  for (const char* p = text; *p != '\0'; p = Cp932CharNext(p)) {
    // The length test keeps a lead byte from matching; trail bytes are passed over by the step. In
    // 0x83 0x5C the second byte equals a backslash but is not found.
    if (*p == character && Cp932CharLength(p) == 1) return p;
  }
  return nullptr;
}

char* DbcsCharFind(char* text, char character) {
  return const_cast<char*>(DbcsCharFind(static_cast<const char*>(text), character));
}

// For "a,,b", index 1 starts at position 2 and ends there, giving an empty string, and index 2
// gives "b". For "a,", index 1 would start at the end and gives nullopt. An index below 0 reads
// field 0.
std::optional<std::string> StringFieldGet(std::string_view text, char separator, int32_t index) {
  text = text.substr(0, text.find('\0'));
  size_t pos = 0;
  auto field_end = [&](size_t from) {
    while (from < text.size()) {
      const size_t length = Cp932CharLength(text, from);
      if (length == 1 && text[from] == separator) break;
      from += length;
    }
    return from;
  };
  for (int32_t i = 0; i < index && pos < text.size(); ++i) {
    pos = field_end(pos);
    if (pos < text.size()) ++pos;  // the separator
  }
  if (pos >= text.size()) return std::nullopt;
  return std::string(text.substr(pos, field_end(pos) - pos));
}

// For the text a "b c" d, word 2 puts b c into the output and returns 4, with a word count of 3. A
// number beyond the last word leaves an empty text and returns 1.
int32_t StringWordGet(const char* text, int32_t word_number, char* output, size_t capacity,
                      int32_t* word_count) {
  if (word_count) *word_count = 0;
  if (!text) return -1;
  size_t written = 0;
  const bool copying = output && capacity > 0;
  bool room = copying;
  int32_t word = 0;
  const char* p = text;
  for (;;) {
    while (*p == ' ') ++p;
    if (*p == '\0') break;
    ++word;
    bool quoted = false;
    // Quotes may open inside a word, so ab"c d"e is the one word abc de. An unclosed quote runs to
    // the end of the text.
    for (; *p != '\0' && (quoted || *p != ' '); p = Cp932CharNext(p)) {
      if (*p == '"') {
        quoted = !quoted;
        continue;
      }
      const size_t length = Cp932CharLength(p);
      if (word != word_number || !room) continue;
      // Using >= keeps one byte for the end byte. With capacity 4 and two bytes written, a
      // double-byte character no longer fits.
      if (written + length >= capacity) {
        // Stays false, so no shorter character is added after the gap; the scan goes on to count
        // the remaining words.
        room = false;
        continue;
      }
      for (size_t k = 0; k < length; ++k) output[written++] = p[k];
    }
  }
  if (word_count) *word_count = word;
  if (!copying) return 0;
  output[written] = '\0';
  return int32_t(written + 1);
}

// "  -0x1F;" gives -31 and a length of 7, blanks and sign included.
int32_t NumberParse(std::string_view text, size_t* length) {
  size_t pos = 0;
  while (pos < text.size() && (text[pos] == ' ' || (text[pos] >= '\t' && text[pos] <= '\r'))) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) negative = text[pos++] == '-';
  int base = 10;
  if (pos < text.size() && text[pos] == '0') {
    // The 0 itself stays a digit to read, so "0" and "08" both give 0 with length 1. The prefix is
    // skipped only when a hexadecimal digit follows; "0xg" also reads as the single 0.
    base = 8;
    if (pos + 2 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
        DigitValue(text[pos + 2]) < 16) {
      base = 16;
      pos += 2;
    }
  }
  size_t digits_start = pos;
  // Accumulated as a magnitude; saturates as a 32-bit strtol does.
  uint64_t magnitude = 0;
  constexpr uint64_t kLimit = uint64_t{std::numeric_limits<int32_t>::max()} + 1;
  while (pos < text.size() && DigitValue(text[pos]) < base) {
    magnitude = magnitude * base + DigitValue(text[pos]);
    // Held just above the limit, the next multiplication cannot overflow 64 bits, however many
    // digits follow.
    if (magnitude > kLimit) magnitude = kLimit + 1;
    ++pos;
  }
  if (pos == digits_start) {
    if (length != nullptr) *length = 0;
    return 0;
  }
  if (length != nullptr) *length = pos;
  // The limit is 2147483648: with a minus it is exactly the smallest int32_t, without one it
  // becomes 2147483647.
  if (negative)
    return magnitude >= kLimit ? std::numeric_limits<int32_t>::min()
                               : -static_cast<int32_t>(magnitude);
  return magnitude >= kLimit ? std::numeric_limits<int32_t>::max()
                             : static_cast<int32_t>(magnitude);
}

}  // namespace tarn
