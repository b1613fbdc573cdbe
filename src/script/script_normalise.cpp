#include "script/script_normalise.h"

#include <emmintrin.h>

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

constexpr size_t kBlock = 16;

// The bytes of the 16 from `at` that may need more than a copy: below '!' (blanks and control
// bytes), from 0x80 on (lead bytes among them), '/' and, outside a string, '"'. One bit a byte.
// A space that no blank or '/' follows stays as it is, so it is no stop: most blanks are
// such spaces. Reads the byte after the 16 too.
inline unsigned OutsideStops(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
  auto equal = [](__m128i in, char c) { return _mm_cmpeq_epi8(in, _mm_set1_epi8(c)); };
  // Signed, so that 0x80 and above count as below '!' too.
  const __m128i low = _mm_cmplt_epi8(bytes, _mm_set1_epi8('!'));
  const __m128i slash = equal(bytes, '/');
  const __m128i quote = equal(bytes, '"');
  const __m128i next_may_run = _mm_or_si128(
      _mm_or_si128(equal(next, ' '), equal(next, '\n')),
      _mm_or_si128(_mm_or_si128(equal(next, '\r'), equal(next, '\t')), equal(next, '/')));
  const __m128i lone_space = _mm_andnot_si128(next_may_run, equal(bytes, ' '));
  const __m128i stops = _mm_or_si128(_mm_andnot_si128(lone_space, low), _mm_or_si128(slash, quote));
  return unsigned(_mm_movemask_epi8(stops));
}
constexpr size_t kOutsideReach = kBlock + 1;

// Inside a string only a quote and a lead byte (from 0x80 on) stop the copy.
inline unsigned InsideStops(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i quote = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  return unsigned(_mm_movemask_epi8(bytes)) | unsigned(_mm_movemask_epi8(quote));
}

// Copies the bytes before the first stop, 16 at a time, from text[pos] to out[written] (never
// after it); both move on by what was copied. `stops` reads `reach` bytes.
template <typename Stops>
inline void RunCopy(const char* text, size_t size, char* out, size_t& pos, size_t& written,
                    Stops stops, size_t reach) {
  while (pos + reach <= size) {
    const unsigned mask = stops(text + pos);
    const size_t run = mask == 0 ? kBlock : size_t(__builtin_ctz(mask));
    if (written != pos) {
      // A whole block is stored only where it cannot reach bytes not yet read.
      if (written + kBlock <= pos) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + written),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos)));
      } else {
        for (size_t i = 0; i < run; ++i) out[written + i] = text[pos + i];
      }
    }
    pos += run;
    written += run;
    if (run < kBlock) return;
  }
}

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
    RunCopy(text.data(), size, out, pos, written, OutsideStops, kOutsideReach);
    if (pos >= size) break;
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
          RunCopy(text.data(), size, out, pos, written, InsideStops, kBlock);
          if (pos >= size) break;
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
