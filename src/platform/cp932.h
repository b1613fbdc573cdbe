#pragma once

// Shift-JIS (code page 932) text. Text stays CP932 bytes inside the engine; it is converted only
// here, at the platform boundary.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarn {

// Lead bytes come from a fixed table, never from the process locale.
constexpr bool Cp932IsLeadByte(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Byte length (1 or 2) of the character at `text` in a NUL-terminated text. A lead byte followed
// by the NUL counts as one byte, so a scan never steps over the end. Returns 0 at the NUL itself.
size_t Cp932CharLength(const char* text);
// Pointer to the next character of a NUL-terminated text; stays on the NUL at the end.
const char* Cp932CharNext(const char* text);
char* Cp932CharNext(char* text);

// The same for a sized text: byte length of the character at `pos`; a lead byte as the last byte
// is one byte; 0 when pos >= text.size().
size_t Cp932CharLength(std::string_view text, size_t pos);

// Conversions. Bytes that do not convert become U+FFFD (from CP932) or '?' (to CP932).
std::string Cp932ToUtf8(std::string_view cp932);
std::u32string Cp932ToUtf32(std::string_view cp932);
std::string Utf8ToCp932(std::string_view utf8);
// nullopt when any character has no CP932 form.
std::optional<std::string> Utf8ToCp932Strict(std::string_view utf8);
// The Unicode code point of one CP932 character given as its code (0x00-0xFF single byte,
// lead << 8 | trail for double-byte), or 0 when it has none.
char32_t Cp932CodeToUnicode(uint16_t code);

}  // namespace tarn
