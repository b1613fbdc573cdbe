#include "script/script_source_check.h"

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
  for (size_t pos = 0; pos < text.size();) {
    if (inside) {
      pos = ScriptRunEnd(text, pos, kInsideNotable);
    } else {
      while (pos < text.size() && !kOutsideNotable.Contains(text[pos])) {
        if (kScriptLeadBytes.Contains(text[pos])) {
          pos += 2;
          single_from = pos;
        } else {
          ++pos;
        }
      }
    }
    if (pos >= text.size()) break;
    const char c = text[pos];
    const size_t length = ScriptCharLength(text, pos);
    if (!inside) {
      if (ScriptIsCommentStart(text, pos)) {
        pos = ScriptCommentEnd(text, pos);
        continue;
      }
      if (c == '[') {
        if (!VariableNameEndsAt(text, pos, single_from)) return false;
        ++square_brackets;
      } else if (c == ']') {
        --square_brackets;
      }
      if (IsCalculationSymbol(c) && RefusedFollowerAfter(text, pos)) return false;
      if (length == 2) {
        if (c == kDoubleByteSpaceLead && text[pos + 1] == kDoubleByteSpaceTrail) return false;
        single_from = pos + 2;
      }
    }
    if (c == '(') ++parentheses;
    if (c == ')') --parentheses;
    if (c == '{') ++braces;
    if (c == '}') --braces;
    if (c == '"') inside = !inside;
    if (c == '\n' && inside) return false;
    pos += length;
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
