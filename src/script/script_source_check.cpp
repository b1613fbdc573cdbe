#include "script/script_source_check.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <cstdint>

#include "script/script_names.h"
#include "script/script_text.h"

namespace tarn {

namespace {

constexpr const char* kQuotationText =
    "Quotation Symmetry Error\x81i\x83N\x83H\x81[\x83"
    "e\x81[\x83V\x83\x87\x83\x93\x91\xCE\x89\x9E\x83G\x83\x89\x81[\x81j\nLine:  "
    "[%12d]\nString:[%s]";
constexpr const char* kParenthesisText =
    "Parenthesis Symmetry Error\x81i\x8A\x87\x8C\xCA()\x91\xCE\x89\x9E\x83G\x83\x89\x81[\x81j\n"
    "Symmetry Difference Count:[%12d]\nLine:                     [%12d]\n"
    "String:                   [%s]";
constexpr const char* kFlagDiscriminationText =
    "Flag Discrimination search Error\x81iFlag\x8E\xAF\x95\xCA\x8Eq\x83G\x83\x89\x81[ "
    "[]\x82\xCC\x91O\x82\xC9\"Flag\"\"GlobalFlag\"\x93\x99\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82"
    "\xE8\x82\xDC\x82\xB9\x82\xF1\x81j\nSymmetry Difference Count:[%12d]\n"
    "Line:                     [%12d]\nString:                   [%s]";
constexpr const char* kSquareBracketText =
    "Parenthesis Symmetry Error\x81i\x8A\x87\x8C\xCA[]\x91\xCE\x89\x9E\x83G\x83\x89\x81[\x81j\n"
    "Symmetry Difference Count:[%12d]\nLine:                     [%12d]\n"
    "String:                   [%s]";
constexpr const char* kBraceText =
    "Parenthesis Symmetry Error\x81i\x8A\x87\x8C\xCA{}\x91\xCE\x89\x9E\x83G\x83\x89\x81[\x81j\n"
    "Symmetry Difference Count:[%12d]\nLine:                     [%12d]\n"
    "String:                   [%s]";
constexpr const char* kCalculationText =
    "Calculation Method Error\x81i\x8Cv\x8EZ\x8BL\x8D\x86\x83G\x83\x89\x81[\x81j\nLine:  "
    "[%12d]\nString:[%c%c]";
constexpr const char* kDoubleByteSpaceText =
    "Double-byte Space Character Error\x81i\x91S\x8Ap\x83X\x83y\x81[\x83X\x83G\x83\x89\x81[\x81j\n"
    "Line:  [%12d]\nString:[%s]";

constexpr size_t kExcerptMax = 511;

// The full-width space of code page 932.
constexpr char kDoubleByteSpaceLead = '\x81';
constexpr char kDoubleByteSpaceTrail = '\x40';

// Shows a Retry/Cancel box; true when the reader chose to go on scanning.
bool RetryAsked(const std::string& text) {
  return ScriptCompilerErrorShow(text, MessageBoxButtons::RetryCancel) == IDRETRY;
}

int AsInt(size_t value) {
  return static_cast<int>(value);
}

// Where a count check last saw its counter at 0 at a line end.
struct RememberedLine {
  size_t index = 0;
  size_t start = 0;
};

// The box of a count check, showing the line where the counter was last at 0.
void SymmetryErrorShow(const char* format, int counter, std::string_view text,
                       const RememberedLine& remembered) {
  ScriptCompilerErrorShow(ScriptFormat(format, counter, AsInt(remembered.index),
                                       ScriptExcerpt(text, remembered.start, kExcerptMax).c_str()),
                          MessageBoxButtons::Ok);
}

// One character of the walk: where it is, its first byte and length, whether a string was open
// before it and the line it stands on (from 0).
struct ScanChar {
  size_t pos;
  char c;
  size_t length;
  bool inside;
  size_t line;
};

// What a step answers: the bytes it took itself, or the end of the walk.
constexpr size_t kScanOwnLength = 0;
constexpr size_t kScanStop = SIZE_MAX;

struct ScanEnd {
  bool stopped = false;
  bool inside = false;  // a string was still open at the end
  size_t line = 0;      // line feeds seen
};

// The walk every check makes over the raw text (up to its NUL): a comment outside a string is
// passed over unseen; every other character goes to the step, then a quote opens or closes a
// string and a line feed counts a line (and, when `line_ends_string`, closes a string too). A
// step that takes bytes itself passes over their quotes and line feeds.
template <typename Step>
ScanEnd SourceScan(std::string_view text, bool line_ends_string, Step step) {
  ScanEnd end;
  for (size_t pos = 0; pos < text.size();) {
    if (!end.inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    const ScanChar ch{pos, text[pos], ScriptCharLength(text, pos), end.inside, end.line};
    const size_t taken = step(ch);
    if (taken == kScanStop) {
      end.stopped = true;
      return end;
    }
    if (taken != kScanOwnLength) {
      pos += taken;
      continue;
    }
    if (ch.c == '"') end.inside = !end.inside;
    if (ch.c == '\n') {
      ++end.line;
      if (line_ends_string) end.inside = false;
    }
    pos += ch.length;
  }
  return end;
}

// The ( ) and { } checks: counted inside strings too, only comments passed over.
bool SymmetryCheck(std::string_view raw, char open, char close, const char* format) {
  std::string_view text = ScriptTextBound(raw);
  int counter = 0;
  RememberedLine remembered;
  SourceScan(text, false, [&](const ScanChar& ch) {
    if (ch.c == open) ++counter;
    if (ch.c == close) --counter;
    if (ch.c == '\n' && counter == 0) remembered = {ch.line + 1, ch.pos + 1};
    return kScanOwnLength;
  });
  if (counter == 0) return true;
  SymmetryErrorShow(format, counter, text, remembered);
  return false;
}

constexpr std::array<std::string_view, 4> kVariableNames = {kGlobalFlagName, kFlagName,
                                                            kGlobalStringName, kStringName};

// The first bytes of those names: every other byte is turned away at one look-up.
constexpr ScriptByteSet kVariableNameStarts = [] {
  char starts[kVariableNames.size()];
  for (size_t i = 0; i < kVariableNames.size(); ++i) starts[i] = kVariableNames[i][0];
  return ScriptByteSet(std::string_view(starts, kVariableNames.size()));
}();

// Length of the variable name that begins at pos; 0 when none does.
size_t VariableNameAt(std::string_view text, size_t pos) {
  if (!kVariableNameStarts.Contains(text[pos])) return 0;
  for (std::string_view name : kVariableNames) {
    if (text.substr(pos, name.size()) == name) return name.size();
  }
  return 0;
}

constexpr ScriptByteSet kCalculationSymbols("+-*=/%<>");
// Symbols that may not follow a calculation symbol: a sign (+ or -) may.
constexpr ScriptByteSet kRefusedFollowers("*=/%<>");

bool IsCalculationSymbol(char c) {
  return kCalculationSymbols.Contains(c);
}

bool IsRefusedFollower(char c) {
  return kRefusedFollowers.Contains(c);
}

// The next byte after pos that is neither blank nor in a comment, or the end.
size_t NextSignificant(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    if (ScriptIsBlank(text[pos])) {
      ++pos;
    } else if (ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
    } else {
      break;
    }
  }
  return pos;
}

// A calculation symbol at pos that one the check refuses follows.
bool RefusedFollowerAfter(std::string_view text, size_t pos) {
  const size_t next = NextSignificant(text, pos + 1);
  return next < text.size() && IsRefusedFollower(text[next]);
}

// The bytes at which any check can have something to say, outside a string and inside one;
// every other byte only moves the walk on.
constexpr ScriptByteSet kOutsideNotable("\"(){}[]/+-*=%<>\x81");
constexpr ScriptByteSet kInsideNotable("\"\n(){}");

}  // namespace

bool ScriptQuotationCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  size_t line_start = 0;
  // True when the reader cancelled.
  auto report = [&](size_t line) {
    passed = false;
    return !RetryAsked(ScriptFormat(kQuotationText, AsInt(line),
                                    ScriptExcerpt(text, line_start, kExcerptMax).c_str()));
  };
  const ScanEnd end = SourceScan(text, false, [&](const ScanChar& ch) {
    if (ch.c != '\n') return kScanOwnLength;
    if (ch.inside && report(ch.line)) return kScanStop;
    line_start = ch.pos + 1;
    return kScanOwnLength;
  });
  if (end.stopped) return false;
  if (end.inside) report(end.line);
  return passed;
}

bool ScriptParenthesisCheck(std::string_view text) {
  return SymmetryCheck(text, '(', ')', kParenthesisText);
}

bool ScriptBraceCheck(std::string_view text) {
  return SymmetryCheck(text, '{', '}', kBraceText);
}

bool ScriptSquareBracketCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  int counter = 0;
  bool name_seen = false;
  RememberedLine remembered;
  SourceScan(text, false, [&](const ScanChar& ch) {
    if (!ch.inside) {
      if (size_t name = VariableNameAt(text, ch.pos); name > 0) {
        name_seen = true;
        return name;
      }
      if (ch.c == '[') {
        ++counter;
        if (!name_seen) {
          passed = false;
          SymmetryErrorShow(kFlagDiscriminationText, counter, text, remembered);
        }
      } else if (ch.c == ']') {
        --counter;
      }
      name_seen = false;
    }
    if (ch.c == '\n' && counter == 0) remembered = {ch.line + 1, ch.pos + 1};
    return kScanOwnLength;
  });
  if (counter != 0) {
    SymmetryErrorShow(kSquareBracketText, counter, text, remembered);
    passed = false;
  }
  return passed;
}

bool ScriptCalculationSymbolCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  const ScanEnd end = SourceScan(text, false, [&](const ScanChar& ch) {
    if (ch.inside || !IsCalculationSymbol(ch.c)) return kScanOwnLength;
    if (RefusedFollowerAfter(text, ch.pos)) {
      passed = false;
      const char follower = text[NextSignificant(text, ch.pos + 1)];
      if (!RetryAsked(ScriptFormat(kCalculationText, AsInt(ch.line), ch.c, follower))) {
        return kScanStop;
      }
    }
    return kScanOwnLength;
  });
  return passed && !end.stopped;
}

// Here a string also ends with its line.
bool ScriptDoubleByteSpaceCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  size_t line_start = 0;
  const ScanEnd end = SourceScan(text, true, [&](const ScanChar& ch) {
    if (ch.c == '\n') line_start = ch.pos + 1;
    if (ch.inside || ch.length != 2 || ch.c != kDoubleByteSpaceLead ||
        text[ch.pos + 1] != kDoubleByteSpaceTrail) {
      return kScanOwnLength;
    }
    passed = false;
    if (!RetryAsked(ScriptFormat(kDoubleByteSpaceText, AsInt(ch.line),
                                 ScriptExcerpt(text, line_start, kExcerptMax, true).c_str()))) {
      return kScanStop;
    }
    return kScanOwnLength;
  });
  return passed && !end.stopped;
}

namespace {

// Whether a variable name ends at pos, all of it single-byte characters from `single_from` on:
// so the walk that looks for names at every character would have found one there (no name's
// end begins another, so it could not have passed over the start of this one).
bool VariableNameEndsAt(std::string_view text, size_t pos, size_t single_from) {
  for (std::string_view name : kVariableNames) {
    if (name.size() + single_from <= pos && text.substr(pos - name.size(), name.size()) == name) {
      return true;
    }
  }
  return false;
}

constexpr size_t kBlock = 16;

// Bytes from lo to lo + count - 1: moved so that lo lands on -128, then one signed compare.
inline __m128i BytesInRange(__m128i bytes, char lo, int count) {
  const __m128i moved = _mm_add_epi8(bytes, _mm_set1_epi8(static_cast<char>(0x80 - lo)));
  return _mm_cmplt_epi8(moved, _mm_set1_epi8(static_cast<char>(-128 + count)));
}

inline __m128i BytesEqual(__m128i bytes, char c) {
  return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c));
}

// One bit for each of the 16 bytes at `at` that the walk must look at: the notable bytes of
// its state and every byte from 0x80 on (the lead bytes among them).
inline unsigned OutsideCandidates(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // [ and ] differ from { and } by the 0x20 bit only.
  const __m128i folded = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
  __m128i found = _mm_or_si128(BytesEqual(bytes, '"'), BytesEqual(bytes, '%'));
  found = _mm_or_si128(found, BytesInRange(bytes, '(', 4));  // ( ) * +
  found = _mm_or_si128(found, _mm_or_si128(BytesEqual(bytes, '-'), BytesEqual(bytes, '/')));
  found = _mm_or_si128(found, BytesInRange(bytes, '<', 3));  // < = >
  found = _mm_or_si128(found, _mm_or_si128(BytesEqual(folded, '{'), BytesEqual(folded, '}')));
  return unsigned(_mm_movemask_epi8(found)) | unsigned(_mm_movemask_epi8(bytes));
}

inline unsigned InsideCandidates(const char* at) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  __m128i found = _mm_or_si128(BytesEqual(bytes, '"'), BytesEqual(bytes, '\n'));
  found = _mm_or_si128(found, BytesInRange(bytes, '(', 2));
  found = _mm_or_si128(found, _mm_or_si128(BytesEqual(bytes, '{'), BytesEqual(bytes, '}')));
  return unsigned(_mm_movemask_epi8(found)) | unsigned(_mm_movemask_epi8(bytes));
}

// The candidates of the 16 bytes from pos in the state; fewer at the end of the text, read
// one by one there so that no load passes the end.
unsigned CandidatesAt(std::string_view text, size_t pos, bool inside) {
  if (pos + kBlock <= text.size()) {
    return inside ? InsideCandidates(text.data() + pos) : OutsideCandidates(text.data() + pos);
  }
  const ScriptByteSet& notable = inside ? kInsideNotable : kOutsideNotable;
  unsigned mask = 0;
  for (size_t i = 0; pos + i < text.size(); ++i) {
    const char c = text[pos + i];
    if (static_cast<uint8_t>(c) >= 0x80 || notable.Contains(c)) mask |= 1u << i;
  }
  return mask;
}

}  // namespace

// Each check's verdict depends only on what its walk meets, and all six walks are one walk
// with the same string state (the double-byte space check's line-ended strings differ only
// where the quotation check already fails), so one walk can tell that all six pass.
bool ScriptSourceClean(std::string_view raw) {
  const std::string_view text = ScriptTextBound(raw);
  int parentheses = 0;
  int braces = 0;
  int square_brackets = 0;
  bool inside = false;
  // Where the last double-byte character outside a string ended.
  size_t single_from = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    // The candidates of one block, looked at in order until the string state changes or a pair
    // leaves the block; bytes that a pair or a comment passed over are dropped.
    const size_t base = pos;
    bool left = false;
    for (unsigned mask = CandidatesAt(text, base, inside); mask != 0; mask &= mask - 1) {
      const size_t at = base + size_t(__builtin_ctz(mask));
      if (at < pos) continue;
      pos = at;
      const char c = text[pos];
      if (static_cast<uint8_t>(c) >= 0x80) {
        if (!kScriptLeadBytes.Contains(c)) {
          ++pos;
          continue;
        }
        if (!inside) {
          if (c == kDoubleByteSpaceLead && pos + 1 < text.size() &&
              text[pos + 1] == kDoubleByteSpaceTrail) {
            return false;
          }
          single_from = pos + 2;
        }
        pos += 2;
        if (pos >= base + kBlock) break;
        continue;
      }
      // Each byte of the candidate sets arrives only in the state whose set holds it.
      ++pos;
      switch (c) {
        case '(':
          ++parentheses;
          break;
        case ')':
          --parentheses;
          break;
        case '{':
          ++braces;
          break;
        case '}':
          --braces;
          break;
        case '[':
          if (!VariableNameEndsAt(text, at, single_from)) return false;
          ++square_brackets;
          break;
        case ']':
          --square_brackets;
          break;
        case '"':
          inside = !inside;
          left = true;
          break;
        case '\n':
          return false;
        case '/':
          if (ScriptIsCommentStart(text, at)) {
            pos = ScriptCommentEnd(text, at);
            break;
          }
          [[fallthrough]];
        default:
          if (RefusedFollowerAfter(text, at)) return false;
          break;
      }
      if (left) break;
    }
    if (!left) pos = std::max(pos, std::min(base + kBlock, text.size()));
  }
  return !inside && parentheses == 0 && braces == 0 && square_brackets == 0;
}

bool ScriptSourceCheck(std::string_view text) {
  if (ScriptSourceClean(text)) return true;
  return ScriptQuotationCheck(text) && ScriptParenthesisCheck(text) &&
         ScriptSquareBracketCheck(text) && ScriptBraceCheck(text) &&
         ScriptCalculationSymbolCheck(text) && ScriptDoubleByteSpaceCheck(text);
}

}  // namespace tarn
