#include "script/script_normalise.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "script/script_text.h"

namespace tarn {

namespace {

// What a byte outside a string asks of the walk; every byte in one class takes the same path.
enum class ByteClass : uint8_t { Plain, Lead, Blank, Slash, Quote };

constexpr std::array<ByteClass, 256> kByteClasses = [] {
  std::array<ByteClass, 256> classes{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    if (kScriptLeadBytes.Contains(c)) {
      classes[byte] = ByteClass::Lead;
    } else if (ScriptIsBlank(c)) {
      classes[byte] = ByteClass::Blank;
    } else if (c == '/') {
      classes[byte] = ByteClass::Slash;
    } else if (c == '"') {
      classes[byte] = ByteClass::Quote;
    }
  }
  return classes;
}();

}  // namespace

size_t ScriptTextNormalise(std::span<char> buffer) {
  const std::string_view text = ScriptTextBound(std::string_view(buffer.data(), buffer.size()));
  const size_t size = text.size();
  // Writing never overtakes reading, so the copy works in place; the bytes of a pair are read
  // before either is written.
  char* const out = buffer.data();
  size_t written = 0;
  auto pair = [&](size_t pos) {
    const char lead = text[pos];
    const char trail = text[pos + 1];
    out[written++] = lead;
    out[written++] = trail;
  };
  for (size_t pos = 0; pos < size;) {
    const char c = text[pos];
    switch (kByteClasses[static_cast<uint8_t>(c)]) {
      case ByteClass::Plain:
        out[written++] = c;
        ++pos;
        break;
      case ByteClass::Lead:
        if (pos + 1 < size) {
          pair(pos);
          pos += 2;
        } else {
          out[written++] = c;
          ++pos;
        }
        break;
      case ByteClass::Slash:
        if (ScriptIsCommentStart(text, pos)) {
          pos = ScriptCommentEnd(text, pos);
        } else {
          out[written++] = c;
          ++pos;
        }
        break;
      case ByteClass::Blank:
        // A run of blanks, comments between them included, becomes one blank.
        out[written++] = ' ';
        for (;;) {
          while (pos < size && ScriptIsBlank(text[pos])) ++pos;
          if (pos >= size || !ScriptIsCommentStart(text, pos)) break;
          pos = ScriptCommentEnd(text, pos);
        }
        break;
      case ByteClass::Quote:
        // The string as written, up to and with its closing quote.
        out[written++] = c;
        for (++pos; pos < size;) {
          const char inner = text[pos];
          if (kScriptLeadBytes.Contains(inner) && pos + 1 < size) {
            pair(pos);
            pos += 2;
            continue;
          }
          out[written++] = inner;
          ++pos;
          if (inner == '"') break;
        }
        break;
    }
  }
  return written;
}

}  // namespace tarn
