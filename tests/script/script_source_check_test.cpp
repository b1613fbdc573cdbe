#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_normalise.h"
#include "script/script_source_check.h"
#include "support/message_box_capture.h"
#include "support/script_test_kit.h"

namespace tarn {
namespace {

// The box texts, written out here in UTF-8 as the boxes show them.
std::string Printf(const char* format, int number, const std::string& text) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer, format, number, text.c_str());
  return buffer;
}

std::string Symmetry(const char* kind, int count, int line, const std::string& text) {
  char buffer[4096];
  std::snprintf(buffer, sizeof buffer,
                "%s\nSymmetry Difference Count:[%12d]\nLine:                     [%12d]\n"
                "String:                   [%s]",
                kind, count, line, text.c_str());
  return buffer;
}

std::string Quotation(int line, const std::string& text) {
  return Printf(
      "Quotation Symmetry Error（クォーテーション対応エラー）\nLine:  [%12d]\nString:[%s]", line,
      text);
}
std::string Parenthesis(int count, int line, const std::string& text) {
  return Symmetry("Parenthesis Symmetry Error（括弧()対応エラー）", count, line, text);
}
std::string FlagDiscrimination(int count, int line, const std::string& text) {
  return Symmetry(
      "Flag Discrimination search Error（Flag識別子エラー "
      "[]の前に\"Flag\"\"GlobalFlag\"等が見つかりま"
      "せん）",
      count, line, text);
}
std::string SquareBracket(int count, int line, const std::string& text) {
  return Symmetry("Parenthesis Symmetry Error（括弧[]対応エラー）", count, line, text);
}
std::string Brace(int count, int line, const std::string& text) {
  return Symmetry("Parenthesis Symmetry Error（括弧{}対応エラー）", count, line, text);
}
std::string Calculation(int line, const std::string& symbols) {
  return Printf("Calculation Method Error（計算記号エラー）\nLine:  [%12d]\nString:[%s]", line,
                symbols);
}
std::string DoubleByteSpace(int line, const std::string& text) {
  return Printf(
      "Double-byte Space Character Error（全角スペースエラー）\nLine:  [%12d]\nString:[%s]", line,
      text);
}

struct Box {
  std::string text;
  std::string buttons;
  std::string answer;
};

struct CheckCase {
  const char* name;
  std::string script;  // UTF-8, compiled as CP932
  const char* answers;
  bool compiles;
  std::vector<Box> boxes;
};

void CheckRun(const CheckCase& c) {
  SCOPED_TRACE(c.name);
  CompiledScript script;
  MessageBoxCapture capture(c.answers);
  EXPECT_EQ(ScriptCompileText(Utf8ToCp932(c.script), script), c.compiles);
  std::vector<ShownBox> expected;
  for (const Box& box : c.boxes) {
    expected.push_back({"Tarn Compiler Error", box.text, box.buttons, box.answer});
  }
  EXPECT_EQ(capture.Boxes(), expected);
}

const std::string kLongLine = "(" + std::string(509, 'a') + "ア" + "b";

TEST(ScriptSourceCheckTest, FailingScriptsShowTheirBoxesInOrder) {
  const CheckCase cases[] = {
      // An open string is reported at each line end it runs over, from the line that holds it.
      {"QuoteRetry",
       "StrOut(\"abc)\nWait(1)",
       "retry,retry",
       false,
       {{Quotation(0, "StrOut(\"abc)\nWait(1)"), "retrycancel", "retry"},
        {Quotation(1, "Wait(1)"), "retrycancel", "retry"}}},
      {"QuoteCancel",
       "StrOut(\"abc)\nWait(1)",
       "cancel",
       false,
       {{Quotation(0, "StrOut(\"abc)\nWait(1)"), "retrycancel", "cancel"}}},
      {"QuoteInCommentIgnored", "Wait(1) // \"\nWait(2)", "", true, {}},
      {"ParenthesisLastBalancedLine",
       "Wait(1)\nWait((2)\nWait(3)",
       "",
       false,
       {{Parenthesis(1, 1, "Wait((2)\nWait(3)"), "ok", "ok"}}},
      {"ParenthesisInsideString",
       "StrOut(\"(\")",
       "",
       false,
       {{Parenthesis(1, 0, "StrOut(\"(\")"), "ok", "ok"}}},
      {"ParenthesisMoreClosers",
       "Wait(1))",
       "",
       false,
       {{Parenthesis(-1, 0, "Wait(1))"), "ok", "ok"}}},
      {"ParenthesisInCommentIgnored", "Wait(10) // (", "", true, {}},
      {"ExcerptKeepsPairsWhole",
       kLongLine,
       "",
       false,
       {{Parenthesis(1, 0, "(" + std::string(509, 'a')), "ok", "ok"}}},
      {"BracketInsideStringIgnored", "StrOut(\"[\")", "", true, {}},
      {"BracketAfterBlank",
       "Flag [1] = 1",
       "",
       false,
       {{FlagDiscrimination(1, 0, "Flag [1] = 1"), "ok", "ok"}}},
      {"BracketAfterLongerWord",
       "Wait(1)\nFlags[1] = 1",
       "",
       false,
       {{FlagDiscrimination(1, 1, "Flags[1] = 1"), "ok", "ok"}}},
      {"BracketNameInsideWord", "MyFlag[1] GlobalString[2] = \"a\"", "", true, {}},
      {"BracketFindingThenCount",
       "x[1\n",
       "",
       false,
       {{FlagDiscrimination(1, 0, "x[1\n"), "ok", "ok"},
        {SquareBracket(1, 0, "x[1\n"), "ok", "ok"}}},
      {"Brace", "{\n{ }", "", false, {{Brace(1, 0, "{\n{ }"), "ok", "ok"}}},
      {"CalculationRetry",
       "Flag[1] = 1 == 1\nFlag[2] = 2 <= 3",
       "retry",
       false,
       {{Calculation(0, "=="), "retrycancel", "retry"},
        {Calculation(1, "<="), "retrycancel", "cancel"}}},
      {"CalculationAcrossBlanksAndComments",
       "Flag[1] = // x\n = 1",
       "",
       false,
       {{Calculation(0, "=="), "retrycancel", "cancel"}}},
      {"CalculationSignsPass",
       "Flag[1] = -5 Flag[2] = Flag[1] + -Flag[1] Flag[3] = 2 * -1",
       "",
       true,
       {}},
      {"DoubleByteSpace",
       "Wait(1)　Wait(2)\r\nStrOut(\"　\") // 　\n　",
       "retry",
       false,
       {{DoubleByteSpace(0, "Wait(1)　Wait(2)"), "retrycancel", "retry"},
        {DoubleByteSpace(2, "　"), "retrycancel", "cancel"}}},
      // The first failing check ends the compile: the brace check does not run.
      {"FirstFailureStops",
       "Flag [1] {",
       "",
       false,
       {{FlagDiscrimination(1, 0, "Flag [1] {"), "ok", "ok"}}},
  };
  for (const CheckCase& c : cases) CheckRun(c);
}

std::string AfterString(const std::string& text) {
  return std::string(128 - text.size(), ' ') + text;
}

// Findings after the checks are reported in the order they are met, and the compile succeeds.
TEST(ScriptSourceCheckTest, ReportedFindingsLeaveTheCompileStanding) {
  const std::string script =
      "(1, 2)\nWait\nFlag[1] = 1\nif(1) Wait(1)\na\na\n"
      "ScriptJump(b) ScriptJump(b) ScriptJump(b)\nScriptJump(\"x.txt\", c)\nWait(1 ^ 2, 3 & 4)\n";
  const std::string normalised =
      "(1, 2) Wait Flag[1] = 1 if(1) Wait(1) a a ScriptJump(b) ScriptJump(b) ScriptJump(b) "
      "ScriptJump(\"x.txt\", c) Wait(1 ^ 2, 3 & 4) ";
  const std::string not_found = "LABEL not found (対応ラベルが見つかりません) \n\nString:[";
  CheckRun(
      {"Findings",
       script,
       "",
       true,
       {{"Command not found (引数エリアに対する命令が見つかりません) \n\nBeforeString:[]\nAfter "
         "String:[" +
             AfterString(normalised) + "]",
         "ok", "ok"},
        {"Command Parameter not found (命令に対する引数エリアが見つかりません) \n\nString:[Wait]",
         "ok", "ok"},
        {"括弧対応エラー", "ok", "ok"},
        {"LABEL repetition (同一ラベルが重複しています) \n\nString:[a]", "ok", "ok"},
        {not_found + "b]", "ok", "ok"},
        {not_found + "b]", "ok", "ok"},
        {not_found + "b]", "ok", "ok"},
        {not_found + "^]", "ok", "ok"},
        {not_found + "]", "ok", "ok"}}});
}

// Nesting that would exhaust the stack is refused with one box; the compile goes on.
TEST(ScriptSourceCheckTest, TooDeepNestingIsRefused) {
  const std::string deep = std::string(300, '(') + "1" + std::string(300, ')');
  CompiledScript script;
  MessageBoxCapture capture;
  EXPECT_TRUE(ScriptCompileText("Wait" + deep + " Wait(2)", script));
  std::vector<ShownBox> boxes = capture.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.substr(0, 27), "Expression nesting too deep");
  EXPECT_EQ(script.code.size(), 6u);  // [Wait][1][result] [Wait][1][2]
}

TEST(ScriptSourceCheckTest, BraceBoxOnlyForLowerCaseIf) {
  CheckRun({"If", "If(1) Wait(1)", "", true, {}});
  CheckRun({"if", "if(1) Wait(1)", "", true, {{"括弧対応エラー", "ok", "ok"}}});
}

// Strings stay whole; a double-byte pair hides a quote, a line feed or a slash as its second
// byte; the text ends at its first NUL.
TEST(ScriptSourceCheckTest, NormalisationKeepsStringsAndPairsWhole) {
  // The text is read 16 bytes at a time, with one more byte after them.
  constexpr size_t kBlock = 16;
  const std::string tail(kBlock + 1, 'y');
  const struct {
    std::string text;
    std::string normalised;
  } cases[] = {
      {"a\r\n\tb  // x \"\n\"c\t  d\"  e\x81", "a b \"c\t  d\" e\x81"},
      {"  a\r\r\n\n b \t", " a b "},
      {"a\x82\"b  \"c  d\"", "a\x82\"b \"c  d\""},
      {"a\x82\n  b\x82/ /c", "a\x82\n b\x82/ /c"},
      {"a// x\r\nb//", "a b"},
      {"\"a//b\" c", "\"a//b\" c"},
      {std::string("a  b\0  c", 9), "a b"},
      // One space before a line feed or a comment is a run; before a lone slash it is not.
      {"a \nb" + tail, "a b" + tail},
      {"a //x\nb" + tail, "a b" + tail},
      {"a /c" + tail, "a /c" + tail},
  };
  // Plain bytes before each text put its bytes at every place in the first 16-byte block.
  for (const auto& c : cases) {
    for (size_t shift = 0; shift <= kBlock; ++shift) {
      const std::string plain(shift, 'x');
      std::string text = plain + c.text;
      text.resize(ScriptTextNormalise(text));
      EXPECT_EQ(text, plain + c.normalised) << c.text;
    }
  }
}

// The one walk over a text says what the six checks together say.
TEST(ScriptSourceCheckTest, OneWalkAgreesWithTheSixChecks) {
  const std::string texts[] = {
      "Wait(1) Flag[2] = GlobalFlag[3] + -1 String[1] = \"[({\" // ( [ \"\n",
      "FlagFlag[1] = 1",
      "Flags[1] = 1",
      "Flag//x\n[1] = 1",
      "Flag[1]]",
      "x\x82"
      "Flag[1]",
      "StrOut(\"a\nb\")",
      "StrOut(\"a",
      "StrOut(\"\x82\"\")",
      "a = \x82\"b\"",
      "Flag[1] = 1 // =\n= 2",
      "Flag[1] = 1 =",
      "Flag[1] = 2 * -1",
      "Flag[1] =\t* 2",
      "a\x81\x40"
      "b",
      "\"\x81\x40\"",
      "// \x81\x40",
      "{ if(1) { } }",
      "{",
      ")(",
      std::string("Wait(1)\0)", 10),
      "\x81",
      "Flag[1] = 1 / 2 // / =",
      // Where a name stands before [.
      "GlobalStringFlag[1] = 1",
      "lobalFlag[1] = 1",
      "\x82\x60"
      "Flag[1] = 1",
      "\"a\"Flag[1] = 1",
      "\x82"
      "GlobalFlag[1] = 1",
      "Flag [1] = 1",
      "GlobalFla[1] = 1",
  };
  // The walk reads 16 bytes at a time: blanks before and after put each text at every place
  // in a block, across the end of one and in the shorter last one.
  constexpr size_t kBlock = 16;
  for (const std::string& core : texts) {
    for (size_t shift = 0; shift <= kBlock; ++shift) {
      for (const std::string& text : {std::string(shift, ' ') + core,
                                      std::string(shift, ' ') + core + std::string(kBlock, ' ')}) {
        MessageBoxCapture capture("cancel");
        const bool six = ScriptQuotationCheck(text) && ScriptParenthesisCheck(text) &&
                         ScriptSquareBracketCheck(text) && ScriptBraceCheck(text) &&
                         ScriptCalculationSymbolCheck(text) && ScriptDoubleByteSpaceCheck(text);
        EXPECT_EQ(ScriptSourceClean(text), six) << text;
      }
    }
  }
}

}  // namespace
}  // namespace tarn
