#include "script/script_compiler_expressions.h"

#include <array>
#include <vector>

#include "script/command_table.h"
#include "script/script_text.h"
#include "shell/text_scan.h"

namespace tarn {

namespace {

// Nesting deeper than any real script would exhaust the stack; such an expression is refused.
constexpr int kExpressionDepthMax = 100;
constexpr size_t kDepthExcerptMax = 128;
constexpr const char* kDepthText = "Expression nesting too deep\n\nString:[%s]";

constexpr std::string_view kEvaluatorName = "=";

constexpr ScriptByteSet kOperatorChars("+-<>=*/)^%");

// Words after which a + or - before a number is that number's sign.
constexpr ScriptByteSet kSignContexts("<>=*/+-%&|^");

bool IsSignContext(std::string_view word) {
  return word.size() == 1 && kSignContexts.Contains(word[0]);
}

bool IsSign(std::string_view word) {
  return word == "+" || word == "-";
}

using ExpressionWord = ScriptExpressionWord;

// The first byte of a word, or NUL for an empty one.
char FirstChar(std::string_view word) {
  return word.empty() ? '\0' : word[0];
}

// How the split takes a word that begins with each byte: blanks, commas, ";" and ":" only part
// words; each separator that is no operator stands as an empty word.
enum class WordStart : uint8_t { Name, Skip, Text, Group, Operator, Empty };

constexpr std::array<WordStart, 256> kWordStarts = [] {
  std::array<WordStart, 256> starts{};
  for (int byte = 0; byte < 256; ++byte) {
    const char c = static_cast<char>(byte);
    WordStart& start = starts[static_cast<size_t>(byte)];
    if (c == ' ' || c == ',' || c == ';' || c == ':') {
      start = WordStart::Skip;
    } else if (c == '"') {
      start = WordStart::Text;
    } else if (c == '(' || c == '[') {
      start = WordStart::Group;
    } else if (kOperatorChars.Contains(c)) {
      start = WordStart::Operator;
    } else if (kScriptSeparators.Contains(c)) {
      start = WordStart::Empty;
    }
  }
  return starts;
}();

// The number after the sign at `sign` becomes part of it. Each word takes part in one merge at
// most, so `merged`, reserved for the whole text, never moves.
void SignMerge(std::vector<ExpressionWord>& words, size_t sign, std::string& merged) {
  const size_t start = merged.size();
  merged += words[sign].text;
  merged += words[sign + 1].text;
  words[sign].text = std::string_view(merged).substr(start);
  words[sign + 1].removed = true;
}

// The words of an expression: texts, groups, operators and names, one a word. A sign before a
// number becomes part of it: after an operator word, as the split goes, or -5 alone. Returns the
// number of words left.
size_t ExpressionSplit(std::string_view text, std::vector<ExpressionWord>& words,
                       std::string& merged) {
  constexpr size_t kNone = SIZE_MAX;
  size_t count = 0;
  // The last two words not merged away.
  size_t last = kNone;
  size_t before_last = kNone;
  auto add = [&](std::string_view word) {
    words.push_back({word});
    const size_t index = words.size() - 1;
    if (before_last != kNone && last + 1 == index && IsSign(words[last].text) &&
        IsSignContext(words[before_last].text) && IsDigit(FirstChar(word))) {
      SignMerge(words, last, merged);
      return;
    }
    ++count;
    before_last = last;
    last = index;
  };
  for (size_t pos = 0; pos < text.size();) {
    const char c = text[pos];
    size_t end = pos;
    switch (kWordStarts[static_cast<uint8_t>(c)]) {
      case WordStart::Skip:
        ++pos;
        continue;
      case WordStart::Empty:
        add(text.substr(pos, 0));
        ++pos;
        continue;
      case WordStart::Text:
        end = std::min(ScriptQuoteEnd(text, pos) + 1, text.size());
        break;
      case WordStart::Group:
        end = std::min(ScriptGroupEnd(text, pos, c == '(') + 1, text.size());
        break;
      case WordStart::Operator:
        end = pos + 1;
        break;
      case WordStart::Name:
        end = ScriptWordEnd(text, pos);
        break;
    }
    add(text.substr(pos, end - pos));
    pos = end;
  }
  if (words.size() == 2 && IsSign(words[0].text) && IsDigit(FirstChar(words[1].text))) {
    SignMerge(words, 0, merged);
    --count;
  }
  return count;
}

size_t NextWord(const std::vector<ExpressionWord>& words, size_t i) {
  for (++i; i < words.size() && words[i].removed; ++i) {
  }
  return i;
}

// The text inside the outermost pair of a group word such as "(...)" or "[...]".
std::string_view GroupInner(std::string_view word) {
  std::string_view inner = word.substr(1);
  char close = word[0] == '(' ? ')' : ']';
  if (!inner.empty() && inner.back() == close) inner.remove_suffix(1);
  return inner;
}

// Flag[...] or String[...]: the index is compiled first, then the variable becomes an element.
uint32_t ElementOperandCompile(ScriptCompileState& state, std::string_view variable,
                               std::string_view index_word, ScriptCode& code) {
  const size_t index_from = code.size();
  uint32_t index = ScriptExpressionCompile(state, GroupInner(index_word), code);
  const size_t statement = ScriptStatementStartFind(state.out, code, index, index_from);
  if (statement != code.size()) {
    uint32_t temporary = ScriptTokenIntegerLiteralAdd(state, 0);
    code[statement] = temporary;
    index = temporary;
  }
  uint32_t operand = ScriptExpressionCompile(state, variable, code);
  ScriptTokenElementMake(state.out, operand, index);
  return operand;
}

// A command call inside an expression: its result lands in a new value cell.
uint32_t NestedCallCompile(ScriptCompileState& state, std::string_view name, int32_t row,
                           std::string_view group, ScriptCode& code) {
  uint32_t command = ScriptTokenCommandShared(state, name, row);
  ScriptArgumentsSplit(state, group, 0);
  const std::span<const uint32_t> arguments = ScriptArgumentsCompile(state, code);
  uint32_t cell = ScriptTokenValueCellAdd(state);
  uint32_t evaluator = ScriptTokenEvaluator(state);
  // [v][=][0] leaves v as the pending target, so the call's result lands in it.
  code.insert(code.end(), {cell, evaluator, 0, command, static_cast<uint32_t>(arguments.size())});
  code.insert(code.end(), arguments.begin(), arguments.end());
  return cell;
}

// A parenthesised sub-expression that no command name precedes; of a list of any other length
// only the code that prepares its members stays.
uint32_t GroupOperandCompile(ScriptCompileState& state, std::string_view group, ScriptCode& code) {
  ScriptArgumentsSplit(state, group, 0);
  const std::span<const uint32_t> arguments = ScriptArgumentsCompile(state, code);
  if (arguments.size() == 1) return arguments[0];
  uint32_t temporary = ScriptTokenIntegerLiteralAdd(state, 0);
  code.insert(code.end(), {temporary, ScriptTokenEvaluator(state), 0});
  return temporary;
}

uint32_t WordsCompile(ScriptCompileState& state, std::vector<ExpressionWord>& words,
                      ScriptCode& operands, ScriptCode& code) {
  // The first word is never merged away.
  for (size_t i = 0, next; i < words.size(); i = next) {
    const std::string_view word = words[i].text;
    next = NextWord(words, i);
    bool next_is_index = next < words.size() && FirstChar(words[next].text) == '[';
    bool next_is_group = next < words.size() && FirstChar(words[next].text) == '(';
    // The command a name before a group calls, if it is one.
    int32_t row = kCommandCount;
    if (!next_is_index && next_is_group && word != kEvaluatorName) row = CommandTableFind(word);
    // An index or argument list goes with the word before it.
    if (next_is_index) {
      operands.push_back(ElementOperandCompile(state, word, words[next].text, code));
      next = NextWord(words, next);
    } else if (row != kCommandCount) {
      operands.push_back(NestedCallCompile(state, word, row, words[next].text, code));
      next = NextWord(words, next);
    } else if (!word.empty() && word[0] == '=') {
      operands.push_back(ScriptTokenWordShared(state, kEvaluatorName));
    } else if (!word.empty() && word[0] == '(') {
      operands.push_back(GroupOperandCompile(state, word, code));
    } else {
      operands.push_back(ScriptOperandCompile(state, word));
    }
  }
  const std::string_view first_word = words[0].text;
  if (operands.size() == 1 && first_word != kEvaluatorName && CommandNameCheck(first_word)) {
    return operands[0];
  }
  uint32_t cell = ScriptTokenValueCellAdd(state);
  code.insert(code.end(),
              {cell, ScriptTokenEvaluator(state), static_cast<uint32_t>(operands.size())});
  code.insert(code.end(), operands.begin(), operands.end());
  return cell;
}

// The buffers of a depth not reached before.
[[gnu::noinline]] ScriptExpressionBuffers& ExpressionBuffersAdd(ScriptCompileState& state) {
  auto& buffers = state.expression_buffers;
  while (buffers.size() <= static_cast<size_t>(state.expression_depth)) {
    buffers.push_back(std::make_unique<ScriptExpressionBuffers>());
  }
  return *buffers.back();
}

// The buffers of the current depth.
ScriptExpressionBuffers& ExpressionBuffersGet(ScriptCompileState& state) {
  const auto depth = static_cast<size_t>(state.expression_depth);
  auto& buffers = state.expression_buffers;
  return depth < buffers.size() ? *buffers[depth] : ExpressionBuffersAdd(state);
}

// Whether the expression is one word or one text literal, its own operand as splitting it would
// find (a comma that begins a word is passed over there).
bool ExpressionIsSingle(std::string_view expression) {
  const bool one_word = !expression.empty() && expression[0] != ',' &&
                        ScriptWordEnd(expression, 0) == expression.size();
  const bool one_literal = !expression.empty() && expression[0] == '"' &&
                           ScriptQuoteEnd(expression, 0) == expression.size() - 1;
  return one_word || one_literal;
}

// An expression of several words, or of none, one depth deeper; kept out of line so that one
// word or literal is compiled without its setup.
[[gnu::noinline]] uint32_t ExpressionWordsCompile(ScriptCompileState& state,
                                                  std::string_view expression, ScriptCode& code) {
  ++state.expression_depth;
  ScriptExpressionBuffers& buffers = ExpressionBuffersGet(state);
  std::vector<ExpressionWord>& words = buffers.words;
  words.clear();
  buffers.merged.clear();
  buffers.merged.reserve(expression.size());
  const size_t count = ExpressionSplit(expression, words, buffers.merged);
  uint32_t result = 0;
  if (count == 1 && FirstChar(words[0].text) == '(') {
    result = ScriptExpressionCompile(state, GroupInner(words[0].text), code);
  } else if (count == 1) {
    result = ScriptOperandCompile(state, words[0].text);
  } else if (count > 1) {
    buffers.operands.clear();
    result = WordsCompile(state, words, buffers.operands, code);
  }
  --state.expression_depth;
  return result;
}

// The box of an expression nested too deep, shown once a compile.
[[gnu::cold]] void DepthRefusedShow(ScriptCompileState& state, std::string_view expression) {
  if (state.expression_depth_reported) return;
  state.expression_depth_reported = true;
  ScriptCompilerErrorShow(
      ScriptFormat(kDepthText, ScriptExcerpt(expression, 0, kDepthExcerptMax).c_str()),
      MessageBoxButtons::Ok);
}

uint32_t ExpressionCompile(ScriptCompileState& state, std::string_view expression, bool single,
                           ScriptCode& code) {
  if (state.expression_depth >= kExpressionDepthMax) {
    DepthRefusedShow(state, expression);
    return 0;
  }
  return single ? ScriptOperandCompile(state, expression)
                : ExpressionWordsCompile(state, expression, code);
}

// Where an argument's walk looks: its ends and the separators that shape it; between them
// lie the bytes of words.
constexpr ScriptByteSet kArgumentStops = kScriptSeparators.With(',');

// Reads arguments from pos on up to a ")" or the end of the text, which it returns: each
// argument ends at a comma or that ")" outside texts and parenthesised groups. An argument
// that stays empty ends the list unless a comma follows it.
size_t ArgumentsRead(std::string_view text, size_t pos, std::vector<ScriptArgumentText>& texts) {
  while (true) {
    while (pos < text.size() && text[pos] == ' ') ++pos;
    const size_t start = pos;
    bool comma = false;
    // A word meets no separator; a literal is a text from the start that ends the argument.
    bool word = true;
    size_t literal_end = std::string_view::npos;
    while ((pos = ScriptRunEnd(text, pos, kArgumentStops)) < text.size()) {
      const char c = text[pos];
      if (c == ',' || c == ')') {
        comma = c == ',';
        break;
      }
      word = false;
      if (c == '"') {
        const size_t closer = ScriptQuoteEnd(text, pos);
        if (pos == start && closer < text.size()) literal_end = closer + 1;
        pos = closer;
      } else if (c == '(') {
        pos = ScriptGroupEnd(text, pos, true);
      }
      if (pos < text.size()) pos += ScriptCharLength(text, pos);
    }
    if (!comma && pos == start) return pos;
    texts.push_back({text.substr(start, pos - start), pos > start && (word || pos == literal_end)});
    if (!comma) return pos;
    ++pos;
  }
}

}  // namespace

uint32_t ScriptExpressionCompile(ScriptCompileState& state, std::string_view expression,
                                 ScriptCode& code) {
  return ExpressionCompile(state, expression, ExpressionIsSingle(expression), code);
}

size_t ScriptArgumentsSplit(ScriptCompileState& state, std::string_view text, size_t open) {
  std::vector<ScriptArgumentText>& texts = ExpressionBuffersGet(state).argument_texts;
  texts.clear();
  const size_t closer = ArgumentsRead(text, open + 1, texts);
  if (closer < text.size()) return closer;
  // A list without its ")" runs to the end of the text: read without a ")" that ends the text
  // (blanks after it aside), or from its "(" on when none does.
  texts.clear();
  std::string_view list = text.substr(open);
  const size_t last = list.find_last_not_of(' ');
  if (last != std::string_view::npos && list[last] == ')') list = list.substr(1, last - 1);
  ArgumentsRead(list, 0, texts);
  return closer;
}

std::span<const uint32_t> ScriptArgumentsCompile(ScriptCompileState& state, ScriptCode& code) {
  // The arguments of a call at this depth; their expressions use the buffers one deeper.
  ScriptExpressionBuffers& buffers = ExpressionBuffersGet(state);
  ScriptCode& arguments = buffers.arguments;
  arguments.clear();
  for (const ScriptArgumentText& argument : buffers.argument_texts) {
    const size_t from = code.size();
    uint32_t token = ExpressionCompile(state, argument.text, argument.single, code);
    // A plain copy of one operand into the argument's cell: the operand itself is the argument.
    const size_t size = code.size();
    if (size - from >= 4 && code[size - 4] == token && code[size - 2] == 1 &&
        ScriptTokenKindGet(state.out, code[size - 3]) == ScriptTokenKind::Command &&
        ScriptTokenNameIs(state.out, code[size - 3], kEvaluatorName)) {
      token = code[size - 1];
      code.resize(size - 4);
    }
    arguments.push_back(token);
  }
  return arguments;
}

size_t ScriptStatementStartFind(const CompiledScript& script, const ScriptCode& code,
                                uint32_t token, size_t from) {
  size_t pos = from;
  while (pos < code.size() && code[pos] != token) pos += ScriptStatementLength(script, code, pos);
  return pos;
}

bool ScriptStatementStartReplace(const CompiledScript& script, ScriptCode& code, uint32_t token,
                                 uint32_t replacement, size_t from) {
  size_t pos = ScriptStatementStartFind(script, code, token, from);
  if (pos == code.size()) return false;
  code[pos] = replacement;
  return true;
}

}  // namespace tarn
