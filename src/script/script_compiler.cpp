/*
 * Turns script text into a flat list of token numbers. ScriptCompile copies the bytes and hands
 * them to ScriptCompileInPlace, which checks, normalises, compiles and then links them, in that
 * order. The statement loop holds back a command or variable name as the pending word until what
 * follows shows its use: an index, an assignment, a call or nothing. Code that computes an index
 * or an argument goes out before the statement that uses it.
 */
#include "script/script_compiler.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "script/command_table.h"
#include "script/script_compiler_expressions.h"
#include "script/script_normalise.h"
#include "script/script_source_check.h"
#include "script/script_text.h"
#include "shell/text_scan.h"

namespace tarn {

namespace {

constexpr const char* kCommandNotFoundText =
    "Command not found (\x88\xF8\x90\x94\x83G\x83\x8A\x83"
    "A\x82\xC9\x91\xCE\x82\xB7\x82\xE9\x96\xBD\x97\xDF\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82"
    "\xDC\x82\xB9\x82\xF1) \n\nBeforeString:[%s]\nAfter String:[%128s]";
constexpr const char* kParameterNotFoundText =
    "Command Parameter not found (\x96\xBD\x97\xDF\x82\xC9\x91\xCE\x82\xB7\x82\xE9\x88\xF8\x90\x94"
    "\x83G\x83\x8A\x83"
    "A\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82\xDC\x82\xB9\x82\xF1) \n\nString:[%s]";
constexpr size_t kAfterStringMax = 128;
// Larger texts are refused: pool offsets and counts are 32-bit.
constexpr size_t kScriptTextMax = size_t{1} << 28;

constexpr ScriptByteSet kExpressionOperators("+-<>=*/^%");

// End of the number that begins with the digit at pos: a decimal one that begins with no 0 is
// its digits; octal and hexadecimal ones take the full parse.
size_t NumberEnd(std::string_view text, size_t pos) {
  if (text[pos] != '0') {
    while (pos < text.size() && IsDigit(text[pos])) ++pos;
    return pos;
  }
  size_t length = 0;
  NumberParse(text.substr(pos), &length);
  return pos + length;
}

// What the scan last passed. Only AfterOperator lets a word follow; the other three states are
// treated alike.
enum class ScanState { AfterOperator, AfterGroup, AfterLiteral, AfterWord };

// End of the expression after an "=" at statement level.
size_t AssignmentEnd(std::string_view text, size_t pos) {
  // Starting as if after an operator lets the first word in. In "1+2 Next" the 2 leaves
  // AfterLiteral, so the scan stops at Next, which then begins a new statement.
  ScanState state = ScanState::AfterOperator;
  while (pos < text.size()) {
    char c = text[pos];
    if (c == ';' || c == ':' || c == ',' || c == '{' || c == '}') break;
    if (c == ' ') {
      ++pos;
    } else if (c == '(' || c == '[') {
      // The cap keeps pos within the text when the group has no closer.
      pos = std::min(ScriptGroupEnd(text, pos, true) + 1, text.size());
      state = ScanState::AfterGroup;
    } else if (c == '"') {
      pos = std::min(ScriptQuoteEnd(text, pos) + 1, text.size());
      state = ScanState::AfterLiteral;
    } else if (IsDigit(c)) {
      pos = NumberEnd(text, pos);
      state = ScanState::AfterLiteral;
    } else if (kExpressionOperators.Contains(c)) {
      ++pos;
      state = ScanState::AfterOperator;
    } else if (c == ')') {
      ++pos;
      state = ScanState::AfterGroup;
    } else {
      // A word that no operator precedes ends the expression, a name or not.
      if (state != ScanState::AfterOperator) break;
      size_t end = ScriptWordEnd(text, pos);
      std::string_view word = text.substr(pos, end - pos);
      // Even after an operator, a word of no known kind ends the expression and stays unread, so
      // the statement loop takes it up.
      if (!FlagNameCheck(word) && !StringVariableNameCheck(word) && !CommandNameCheck(word)) break;
      pos = end;
      state = ScanState::AfterWord;
    }
  }
  return pos;
}

// A call is written as [command][count][arguments], an assignment as [target][=][count][operands].
// The text must outlive the compiler, since the names it holds are views into it.
class StatementCompiler {
 public:
  StatementCompiler(ScriptCompileState& state, std::string_view text)
      : state_(state), script_(state.out), text_(text) {}

  void Run() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      // A blank does not settle the pending word, so a name and its "[", "=" or "(" may stand
      // apart.
      if (c == ' ') {
        ++pos_;
      } else if (c == ';' || c == ':') {
        PendingSettle();
        ++pos_;
      } else if (c == '[') {
        IndexCompile();
      } else if (c == '=') {
        AssignmentCompile();
      } else if (c == '(') {
        CallCompile();
      } else {
        PendingSettle();
        WordCompile();
      }
    }
  }

 private:
  ScriptTokenKind PendingKind() const { return ScriptTokenKindGet(script_, *pending_); }

  // The name outlives the pending word, for the box about a "(" that finds none pending.
  void PendingSet(uint32_t token, std::string_view name) {
    pending_ = token;
    last_pending_name_ = name;
  }

  // A pending word that nothing completed is written as a one-word statement of its own kind;
  // a command name gets a fresh Word, so other calls of that command stay calls.
  void PendingSettle() {
    if (!pending_) return;
    uint32_t token = *pending_;
    pending_.reset();
    if (ScriptTokenKindGet(script_, token) == ScriptTokenKind::Command) {
      // A copy: the pool grows under the new token.
      std::string name(ScriptTokenNameGet(script_, token));
      ScriptCompilerNameBoxShow(kParameterNotFoundText, name);
      token = ScriptTokenWordAdd(state_, name);
    }
    script_.code.push_back(token);
  }

  void IndexCompile() {
    size_t end = ScriptGroupEnd(text_, pos_, false);
    std::string_view inner = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = std::min(end + 1, text_.size());
    const size_t from = script_.code.size();
    uint32_t index = ScriptExpressionCompile(state_, inner, script_.code);
    // An index that took code, such as 1+2, ends in a cell: [cell][=][3][1][+][2]. It is then
    // copied by [temporary][=][1][cell], and the temporary becomes the index. A single number such
    // as 7 adds no code and is used as it stands.
    if (script_.code.size() != from) {
      uint32_t temporary = ScriptTokenIntegerLiteralAdd(state_, 0);
      uint32_t evaluator = ScriptTokenEvaluator(state_);
      script_.code.insert(script_.code.end(), {temporary, evaluator, 1, index});
      index = temporary;
    }
    // The word stays pending, so an assignment can still follow its index.
    if (pending_) ScriptTokenElementMake(script_, *pending_, index);
  }

  void AssignmentCompile() {
    size_t start = pos_ + 1;
    pos_ = AssignmentEnd(text_, start);
    // The expression is already passed over here, so an "=" with no variable before it adds no
    // code. A command stays pending for the next settle, which reports it.
    if (!pending_ || PendingKind() == ScriptTokenKind::Command) return;
    uint32_t target = *pending_;
    pending_.reset();
    ScriptCode& code = script_.code;
    // Marks where this expression's code begins, so the search below cannot touch earlier
    // statements. For 1+2 it finds [cell][=][3][1][+][2] and puts the target in the cell's place;
    // for 5 there is no code, and [target][=][1][5] is added.
    const size_t from = code.size();
    uint32_t result = ScriptExpressionCompile(state_, text_.substr(start, pos_ - start), code);
    // The statement that computed the result stores it straight into the target.
    if (!ScriptStatementStartReplace(script_, code, result, target, from)) {
      code.insert(code.end(), {target, ScriptTokenEvaluator(state_), 1, result});
    }
  }

  void CallCompile() {
    // This only splits the list into the current depth's buffers; ScriptArgumentsCompile reads
    // them from there, so no other split at this depth may come between.
    const size_t end = ScriptArgumentsSplit(state_, text_, pos_);
    if (!pending_) {
      CommandNotFoundShow(last_pending_name_);
      pos_ = std::min(end + 1, text_.size());
      return;
    }
    uint32_t target = *pending_;
    pending_.reset();
    // A variable followed by an argument list is no call; the code keeps its shape.
    if (ScriptTokenKindGet(script_, target) != ScriptTokenKind::Command) {
      CommandNotFoundShow(ScriptTokenNameGet(script_, target));
    }
    // Moved only after the box, which quotes the text from pos_ on, beginning with the "(".
    pos_ = std::min(end + 1, text_.size());
    ScriptCode& code = script_.code;
    // The code that prepares the arguments lands first, so the call is added after it. The span
    // points into the buffers of this depth, not into code, and so survives the inserts.
    const std::span<const uint32_t> arguments = ScriptArgumentsCompile(state_, code);
    code.insert(code.end(), {target, static_cast<uint32_t>(arguments.size())});
    code.insert(code.end(), arguments.begin(), arguments.end());
  }

  void CommandNotFoundShow(std::string_view before) {
    std::string after = ScriptExcerpt(text_, pos_, kAfterStringMax);
    ScriptCompilerErrorShow(
        ScriptFormat(kCommandNotFoundText, std::string(before).c_str(), after.c_str()),
        MessageBoxButtons::Ok);
  }

  void WordCompile() {
    char c = text_[pos_];
    if (c == '{' || c == '}') {
      script_.code.push_back(ScriptTokenWordAdd(state_, text_.substr(pos_, 1)));
      ++pos_;
      return;
    }
    size_t end = ScriptWordEnd(text_, pos_);
    if (end == pos_) {
      // A separator that no statement rule covers: passed over.
      ++pos_;
      return;
    }
    std::string_view word = text_.substr(pos_, end - pos_);
    pos_ = end;
    // The command table is asked first, so a command name wins over a variable name. A word of no
    // known kind is written at once and never becomes pending.
    if (const int32_t row = CommandTableFind(word); row != kCommandCount) {
      PendingSet(ScriptTokenCommandShared(state_, word, row), word);
    } else if (FlagNameCheck(word)) {
      PendingSet(ScriptTokenFlagArrayAdd(state_, word), word);
    } else if (StringVariableNameCheck(word)) {
      PendingSet(ScriptTokenStringVariableAdd(state_, word), word);
    } else {
      script_.code.push_back(ScriptTokenWordShared(state_, word));
    }
  }

  ScriptCompileState& state_;
  CompiledScript& script_;
  std::string_view text_;
  size_t pos_ = 0;
  std::optional<uint32_t> pending_;
  std::string_view last_pending_name_;
};

}  // namespace

void ScriptStatementsCompile(ScriptCompileState& state, std::string_view text) {
  StatementCompiler(state, text).Run();
}

bool ScriptCompileInPlace(std::span<uint8_t> data, CompiledScript& out) {
  if (data.size() > kScriptTextMax) return false;
  const std::span<char> buffer(reinterpret_cast<char*>(data.data()), data.size());
  // The check must see the raw bytes, since normalising overwrites them.
  if (!ScriptSourceCheck(std::string_view(buffer.data(), buffer.size()))) return false;
  const std::string_view text(buffer.data(), ScriptTextNormalise(buffer));
  // Replaced only after the checks, so a refused text leaves the caller's old script in place.
  out = CompiledScript{};
  {
    ScriptCompileState state(out);
    ScriptStatementsCompile(state, text);
    // The counter belongs to the compile state, so it is copied out before that state ends.
    out.value_cell_count = state.value_cell_counter;
  }
  // Linking needs the whole code, as a closing brace lies after the one it belongs to.
  ScriptLabelsLink(out);
  // Nothing is added after linking, so spare capacity can go; a cached script may be kept for
  // long.
  out.code.shrink_to_fit();
  out.tokens.shrink_to_fit();
  out.pool.shrink_to_fit();
  return true;
}

bool ScriptCompile(std::span<const uint8_t> data, CompiledScript& out) {
  // Tested here too, so that a text too large is refused before it is copied.
  if (data.size() > kScriptTextMax) return false;
  std::string_view raw(reinterpret_cast<const char*>(data.data()), data.size());
  // The copy keeps the caller's bytes intact, and bytes past the text's bound are neither copied
  // nor checked.
  std::vector<uint8_t> text(data.begin(), data.begin() + ScriptTextBound(raw).size());
  return ScriptCompileInPlace(text, out);
}

}  // namespace tarn
