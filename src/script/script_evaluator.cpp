/*
 * Computes one value from an operand list: a lone operand passes through, a list led by an integer
 * or a word is calculated, and one led by text is joined or compared. The integer path turns the
 * operands into a postfix list and then runs that on a value stack. Null and a default-made value
 * differ: on null the executor stores nothing, so the waiting target keeps what it had.
 */
#include "script/script_evaluator.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace tarn {

namespace {

enum class OperandClass { Integer, Text, Other };

// Decided by the first operand alone; a Word (an operator) starts an integer expression.
OperandClass ClassOf(ScriptTokenKind kind) {
  if (kind == ScriptTokenKind::Word || ScriptTokenKindIsInteger(kind)) return OperandClass::Integer;
  if (ScriptTokenKindIsText(kind)) return OperandClass::Text;
  return OperandClass::Other;
}

// 0 for a word that is no operator.
int Precedence(char op) {
  switch (op) {
    case '%':
    case '*':
    case '/':
      return 9;
    case '+':
    case '-':
      return 8;
    case '<':
    case '=':
    case '>':
      return 7;
    default:
      return 0;
  }
}

int32_t Wrap(uint32_t value) {
  return static_cast<int32_t>(value);
}

int32_t Apply(char op, int32_t a, int32_t b) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Unsigned arithmetic wraps where signed overflow would be undefined: 2147483647 + 1 gives
  // -2147483648.
  auto ua = static_cast<uint32_t>(a);
  auto ub = static_cast<uint32_t>(b);
  switch (op) {
    case '%':
      // The one quotient that does not fit leaves no remainder.
      return b == 0 || (a == kMin && b == -1) ? 0 : a % b;
    case '*':
      return Wrap(ua * ub);
    case '/':
      if (a == 0 || b == 0) return 0;
      // The lowest value divided by -1 does not fit in 32 bits, so it gives itself, as wrapping
      // would.
      return a == kMin && b == -1 ? kMin : a / b;
    case '+':
      return Wrap(ua + ub);
    case '-':
      return Wrap(ua - ub);
    case '<':
      return a < b ? 1 : 0;
    case '=':
      return a == b ? 1 : 0;
    case '>':
      return a > b ? 1 : 0;
    default:
      return 0;
  }
}

// One entry of the postfix list: a number, or an operator when op is not 0.
struct Postfix {
  char op;
  int32_t number;
};

std::unique_ptr<ScriptValue> TextEvaluate(ScriptArguments operands) {
  // The whole list is searched first, because the texts are kept in two sides only when an "="
  // occurs somewhere in it.
  bool compare = false;
  for (const ScriptArgument& operand : operands) {
    const char* word = operand.WordGet();
    compare |= word != nullptr && std::strcmp(word, "=") == 0;
  }
  std::string sides[2];
  int side = 0;
  for (const ScriptArgument& operand : operands) {
    const char* word = operand.WordGet();
    if (word != nullptr && std::strcmp(word, "=") == 0) {
      ++side;
    } else if (ScriptTokenKindIsText(operand.Kind()) && operand.TextGet() != nullptr &&
               (!compare || side < 2)) {
      // Texts on one side are joined before the comparison, so "ab" = "a" "b" gives 1. Texts after
      // a second "=" are ignored, which keeps the index within the two sides.
      sides[compare ? side : 0] += operand.TextGet();
    }
  }
  if (compare) return ScriptValueInteger(sides[0] == sides[1] ? 1 : 0);
  if (sides[0].empty()) return nullptr;
  return ScriptValueText(sides[0].c_str());
}

std::unique_ptr<ScriptValue> SingleEvaluate(const ScriptArgument& operand) {
  if (ScriptTokenKindIsInteger(operand.Kind())) return ScriptValueInteger(operand.IntegerGet());
  if (ScriptTokenKindIsText(operand.Kind())) {
    return operand.TextGet() != nullptr ? ScriptValueText(operand.TextGet()) : nullptr;
  }
  return std::make_unique<ScriptValue>();
}

// Shunting-yard over the operands in written order, then a stack evaluation.
int32_t IntegerEvaluate(ScriptArguments operands) {
  // The leading 0 gives a leading or trailing operator its left operand.
  std::vector<Postfix> output{{0, 0}};
  std::vector<char> stack;
  for (const ScriptArgument& operand : operands) {
    if (ScriptTokenKindIsInteger(operand.Kind())) {
      output.push_back({0, operand.IntegerGet()});
      continue;
    }
    const char* word = operand.WordGet();
    // Only the first character decides, so a word "=>" would act as "="; an empty or unknown word
    // is passed over.
    int precedence = word != nullptr ? Precedence(word[0]) : 0;
    if (precedence == 0) continue;
    // Popping on equal precedence too groups operators to the left: 10 - 4 - 3 is (10 - 4) - 3 =
    // 3, not 9.
    while (!stack.empty() && Precedence(stack.back()) >= precedence) {
      output.push_back({stack.back(), 0});
      stack.pop_back();
    }
    stack.push_back(word[0]);
  }
  for (; !stack.empty(); stack.pop_back()) output.push_back({stack.back(), 0});
  std::vector<int32_t> values;
  for (const Postfix& entry : output) {
    if (entry.op == 0) {
      values.push_back(entry.number);
      continue;
    }
    // An operator that finds no operand takes 0 for it.
    int32_t b = 0;
    int32_t a = 0;
    // The right operand was pushed last and comes off first: for 10 - 4, b takes 4 and a takes 10.
    if (!values.empty()) {
      b = values.back();
      values.pop_back();
    }
    if (!values.empty()) {
      a = values.back();
      values.pop_back();
    }
    values.push_back(Apply(entry.op, a, b));
  }
  // The result is on top, above any unused leading 0: 2 + 3 * 4 becomes 0 2 3 4 * +, which leaves
  // 0 and 14.
  return values.empty() ? 0 : values.back();
}

}  // namespace

std::unique_ptr<ScriptValue> CommandEvaluate(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  if (arguments.size() == 1) return SingleEvaluate(arguments[0]);
  switch (ClassOf(arguments[0].Kind())) {
    case OperandClass::Integer:
      return ScriptValueInteger(IntegerEvaluate(arguments));
    case OperandClass::Text:
      return TextEvaluate(arguments);
    case OperandClass::Other:
      break;
  }
  return std::make_unique<ScriptValue>();
}

}  // namespace tarn
