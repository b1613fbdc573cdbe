/*
 * Hands operand lists to CommandEvaluate and compares the ScriptValue it returns with a table of
 * expected results. Operands builds a list in script order through chained calls, its integers
 * held in the static store behind Cell. One table covers expressions that give an integer; the
 * other covers text joins, text comparisons and single operands, where a null return stands for no
 * result.
 */
#include "script/script_evaluator.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "script/script_context.h"

namespace tarn {
namespace {

// Integer cells for the operands; they live as long as the test program, so the tables below
// may copy their operand lists.
int32_t* Cell(int32_t value) {
  // A deque leaves its elements in place when push_back grows it, so pointers returned earlier
  // stay valid; a vector could move them.
  static std::deque<int32_t> cells;
  cells.push_back(value);
  return &cells.back();
}

// Operands as the executor hands them over.
class Operands {
 public:
  Operands& Number(int32_t value) {
    list_.push_back(ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, Cell(value)));
    return *this;
  }
  // Takes any word, operator or not, which is how the table passes "^".
  Operands& Op(const char* word) {
    list_.push_back(ScriptArgument::Text(ScriptTokenKind::Word, word));
    return *this;
  }
  Operands& Text(const char* text) {
    list_.push_back(ScriptArgument::Text(ScriptTokenKind::StringLiteral, text));
    return *this;
  }
  // A String element or special variable that was never set.
  Operands& NullText() {
    list_.push_back(ScriptArgument::Null(ScriptTokenKind::StringVariable));
    return *this;
  }
  // Flag or GlobalFlag without an index.
  Operands& FlagArray() {
    list_.push_back(ScriptArgument::Null(ScriptTokenKind::FlagArray));
    return *this;
  }
  ScriptArguments Get() const { return list_; }

 private:
  std::vector<ScriptArgument> list_;
};

struct IntegerCase {
  const char* name;
  Operands operands;
  int32_t expected;
};

TEST(ScriptEvaluatorTest, IntegerExpressions) {
  // Equal ranks go left to right: 2 < 3 = 1 becomes 1 = 1, which is 1. A missing operand works out
  // as 0, so a leading "- 5 + 3" is -2 and "4 *" is 0. Overflow wraps: 65536 * 65536 is 2^32,
  // whose low 32 bits are 0. INT_MIN / -1 needs its own handling, as plain C++ division leaves it
  // undefined.
  const IntegerCase cases[] = {
      {"precedence", Operands().Number(1).Op("+").Number(2).Op("*").Number(3), 7},
      {"left to right", Operands().Number(10).Op("-").Number(4).Op("-").Number(3), 3},
      {"comparisons left to right", Operands().Number(2).Op("<").Number(3).Op("=").Number(1), 1},
      {"divide by 0", Operands().Number(7).Op("/").Number(0), 0},
      {"divide 0", Operands().Number(0).Op("/").Number(7), 0},
      {"remainder by 0", Operands().Number(7).Op("%").Number(0), 0},
      {"remainder takes the sign of a", Operands().Number(-7).Op("%").Number(3), -1},
      {"division truncates", Operands().Number(7).Op("/").Number(-2), -3},
      {"leading operator", Operands().Op("-").Number(5).Op("+").Number(3), -2},
      {"trailing operator", Operands().Number(4).Op("*"), 0},
      {"greater", Operands().Number(-1).Op(">").Number(-2), 1},
      {"wraps", Operands().Number(INT_MAX).Op("+").Number(1), INT_MIN},
      {"wraps multiplying", Operands().Number(65536).Op("*").Number(65536), 0},
      {"INT_MIN / -1", Operands().Number(INT_MIN).Op("/").Number(-1), INT_MIN},
      {"INT_MIN % -1", Operands().Number(INT_MIN).Op("%").Number(-1), 0},
      {"more operators than operands", Operands().Number(3).Op("*").Op("/").Op("-"), 0},
      {"texts after an integer are ignored", Operands().Number(3).Op("+").Text("12"), 3},
      {"a Flag without index is 0", Operands().FlagArray().Op("+").Number(2), 2},
      {"words that are no operators are ignored", Operands().Number(2).Op("^").Number(5), 5},
  };
  auto context = std::make_unique<ScriptContext>();
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScriptValue> value = CommandEvaluate(*context, c.operands.Get());
    // The checks below dereference the value, so a null must end the test here.
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, ScriptValueKind::Integer);
    EXPECT_EQ(value->number, c.expected);
  }
}

struct TextCase {
  const char* name;
  Operands operands;
  // Integer result, or text result, or no result.
  std::optional<int32_t> number;
  // Looked at only when number is empty. An empty string still demands a Text value, while {} in
  // both fields demands a null return.
  std::optional<std::string> text;
};

TEST(ScriptEvaluatorTest, TextExpressionsAndSingleOperands) {
  // Two empty texts join to no result, yet a single empty text comes back as a Text value. Only
  // the first "=" compares, so a = a = x is 1 although x differs.
  const TextCase cases[] = {
      {"join", Operands().Text("ab").Text("cd"), {}, "abcd"},
      {"join skips null texts", Operands().NullText().Text("b").NullText(), {}, "b"},
      {"two empty texts give no result", Operands().Text("").Text(""), {}, {}},
      {"equal around =", Operands().Text("ab").Op("=").Text("ab"), 1, {}},
      {"joined before = equals after", Operands().Text("a").Text("b").Op("=").Text("ab"), 1, {}},
      {"unequal", Operands().Text("a").Op("=").Text("b"), 0, {}},
      {"after a second = ignored", Operands().Text("a").Op("=").Text("a").Op("=").Text("x"), 1, {}},
      {"one empty text", Operands().Text(""), {}, ""},
      {"one null text", Operands().NullText(), {}, {}},
      {"one number", Operands().Number(-4), -4, {}},
  };
  auto context = std::make_unique<ScriptContext>();
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<ScriptValue> value = CommandEvaluate(*context, c.operands.Get());
    if (c.number) {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->kind, ScriptValueKind::Integer);
      EXPECT_EQ(value->number, *c.number);
    } else if (c.text) {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->kind, ScriptValueKind::Text);
      EXPECT_EQ(value->text, c.text);
    } else {
      EXPECT_EQ(value, nullptr);
    }
  }
}

}  // namespace
}  // namespace tarn
