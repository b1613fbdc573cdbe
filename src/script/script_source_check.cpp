#include "script/script_source_check.h"

#include <array>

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

// The walk shared by the ( ) and { } checks: counted inside strings too, only comments skipped.
bool SymmetryCheck(std::string_view raw, char open, char close, const char* format) {
  std::string_view text = ScriptTextBound(raw);
  int counter = 0;
  bool inside = false;
  size_t line = 0;
  RememberedLine remembered;
  for (size_t pos = 0; pos < text.size();) {
    char c = text[pos];
    if (!inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    if (c == '"') inside = !inside;
    if (c == open) ++counter;
    if (c == close) --counter;
    if (c == '\n') {
      ++line;
      if (counter == 0) remembered = {line, pos + 1};
    }
    pos += ScriptCharLength(text, pos);
  }
  if (counter == 0) return true;
  SymmetryErrorShow(format, counter, text, remembered);
  return false;
}

// Length of the variable name that begins at pos; 0 when none does.
size_t VariableNameAt(std::string_view text, size_t pos) {
  static constexpr std::array<std::string_view, 4> kNames = {kGlobalFlagName, kFlagName,
                                                             kGlobalStringName, kStringName};
  for (std::string_view name : kNames) {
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

}  // namespace

bool ScriptQuotationCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  bool inside = false;
  size_t line = 0;
  size_t line_start = 0;
  // True when the reader cancelled.
  auto report = [&]() {
    passed = false;
    return !RetryAsked(ScriptFormat(kQuotationText, AsInt(line),
                                    ScriptExcerpt(text, line_start, kExcerptMax).c_str()));
  };
  for (size_t pos = 0; pos < text.size();) {
    char c = text[pos];
    if (!inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    if (c == '\n') {
      if (inside && report()) return false;
      ++line;
      line_start = pos + 1;
    } else if (c == '"') {
      inside = !inside;
    }
    pos += ScriptCharLength(text, pos);
  }
  if (inside) report();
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
  bool inside = false;
  bool name_seen = false;
  size_t line = 0;
  RememberedLine remembered;
  for (size_t pos = 0; pos < text.size();) {
    char c = text[pos];
    if (!inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    if (!inside) {
      if (size_t name = VariableNameAt(text, pos); name > 0) {
        name_seen = true;
        pos += name;
        continue;
      }
      if (c == '[') {
        ++counter;
        if (!name_seen) {
          passed = false;
          SymmetryErrorShow(kFlagDiscriminationText, counter, text, remembered);
        }
      } else if (c == ']') {
        --counter;
      }
      name_seen = false;
    }
    if (c == '"') inside = !inside;
    if (c == '\n') {
      ++line;
      if (counter == 0) remembered = {line, pos + 1};
    }
    pos += ScriptCharLength(text, pos);
  }
  if (counter != 0) {
    SymmetryErrorShow(kSquareBracketText, counter, text, remembered);
    passed = false;
  }
  return passed;
}

bool ScriptCalculationSymbolCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  bool inside = false;
  size_t line = 0;
  for (size_t pos = 0; pos < text.size();) {
    char c = text[pos];
    if (!inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    if (c == '\n') ++line;
    if (c == '"') inside = !inside;
    if (!inside && IsCalculationSymbol(c)) {
      size_t next = NextSignificant(text, pos + 1);
      if (next < text.size() && IsRefusedFollower(text[next])) {
        passed = false;
        if (!RetryAsked(ScriptFormat(kCalculationText, AsInt(line), c, text[next]))) return false;
      }
    }
    pos += ScriptCharLength(text, pos);
  }
  return passed;
}

bool ScriptDoubleByteSpaceCheck(std::string_view raw) {
  std::string_view text = ScriptTextBound(raw);
  bool passed = true;
  bool inside = false;
  size_t line = 0;
  size_t line_start = 0;
  for (size_t pos = 0; pos < text.size();) {
    char c = text[pos];
    if (c == '\n') {
      // Here a string also ends with its line.
      inside = false;
      ++line;
      line_start = pos + 1;
      ++pos;
      continue;
    }
    if (!inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    if (c == '"') inside = !inside;
    size_t length = ScriptCharLength(text, pos);
    if (!inside && length == 2 && c == kDoubleByteSpaceLead &&
        text[pos + 1] == kDoubleByteSpaceTrail) {
      passed = false;
      if (!RetryAsked(ScriptFormat(kDoubleByteSpaceText, AsInt(line),
                                   ScriptExcerpt(text, line_start, kExcerptMax, true).c_str()))) {
        return false;
      }
    }
    pos += length;
  }
  return passed;
}

bool ScriptSourceCheck(std::string_view text) {
  return ScriptQuotationCheck(text) && ScriptParenthesisCheck(text) &&
         ScriptSquareBracketCheck(text) && ScriptBraceCheck(text) &&
         ScriptCalculationSymbolCheck(text) && ScriptDoubleByteSpaceCheck(text);
}

}  // namespace tarn
