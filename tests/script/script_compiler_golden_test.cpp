/*
 * Compiles small scripts and compares the whole result, as a text listing, with a listing written
 * out by hand in a table, together with the message boxes the compile shows. Each row goes through
 * the same loop: its script is turned into CP932 and compiled while a capture is alive, then the
 * boxes and the listing are compared. The listing holds token numbers and code positions, so a
 * change in the order in which the compiler makes tokens shows up here even if the script would
 * still run alike.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp932.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_compiler_listing.h"
#include "support/message_box_capture.h"
#include "support/script_test_kit.h"

namespace tarn {
namespace {

// The parts of a box that differ from row to row. The caption is the same for all of them and the
// answer follows from the buttons, so Boxes() fills in both.
struct ExpectedBox {
  // The full text, with its line breaks. A missing label is named between the brackets at the end;
  // "String:[]" stands for a word with an empty name, as a "?" inside an argument leaves behind.
  std::string text;
  // Also decides the expected answer: "ok" is answered with "ok", any other value with "cancel".
  std::string buttons;
};

// Script texts (UTF-8 here, compiled as CP932) with their listings and the boxes the compile
// shows; every one of them compiles.
struct GoldenCase {
  // Goes into the failure trace, so it should be unique in the table.
  const char* name;
  // Spacing and line ends are part of some cases. NormalisedText has a tab, a comment and "\r\n"
  // between its commands: these leave no token, while the tab and the double space inside its
  // literal are kept.
  const char* script;
  // A code line gives a position, a token and, for a call, the argument count and the argument
  // tokens. In CommandAndAssignment "0 0 1 1" is token 0 (Wait) at position 0 with one argument,
  // token 1; it fills three places, so the next line starts at 3. A call with no arguments still
  // fills two, for its token and the count. A token line gives index, kind, name, value and a last
  // field, where "#3" means that token 3 holds the element index. The number after "cells" equals
  // the count of kind 10 tokens.
  const char* listing;
  // In the order shown, which matters. Missing labels are reported once per use, in code order,
  // and not once per name: in SeparatorsInsideExpressions the one token with an empty name is used
  // three times and gives three boxes. Operators such as "+" also have the position -1 but give no
  // box.
  std::vector<ExpectedBox> boxes;
};

// Builds full boxes in the order given; an empty list gives an empty result, which makes a row
// without boxes demand that none is shown.
std::vector<ShownBox> Boxes(const std::vector<ExpectedBox>& expected) {
  std::vector<ShownBox> boxes;
  for (const ExpectedBox& box : expected) {
    // The fields go in the order caption, text, buttons, answer. The caption must match the
    // compiler's own exactly, or every row that expects a box fails.
    boxes.push_back(
        {"Tarn Compiler Error", box.text, box.buttons, box.buttons == "ok" ? "ok" : "cancel"});
  }
  return boxes;
}

// Token numbers run through the whole script, so one token more or less shifts those after it and
// the code that refers to them. Names are shared while literals are not: in SignsInsideExpressions
// each "-" operator is token 7, but equal numbers get tokens of their own. A word's value is its
// code position: in LabelsCheckedAfterAllAreLinked "first" stands at 4 and 5 and keeps 4. In
// IfElse the first "{" holds 15, the position of the "{" after else, and each "}" holds the
// position of its own "{". An argument left empty is listed as 0.
const GoldenCase kGoldenCases[] = {
    {"CommandAndAssignment",
     "Wait(10)\nFlag[3] = 5",
     "code\n"
     "0\t0\t1\t1\n"
     "3\t2\n"
     "4\t5\t1\t4\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t10\t0\n"
     "2\t8\tFlag\t0\t#3\n"
     "3\t4\t\t3\t0\n"
     "4\t4\t\t5\t0\n"
     "5\t0\t=\t0\t0\n"
     "cells\t0\n",
     {}},
    {"StringIndexFromFlag",
     "String[Flag[1]] = \"abc\"",
     "code\n"
     "0\t3\n"
     "1\t4\t1\t2\n"
     "4\t5\n"
     "5\t4\t1\t3\n"
     "8\t0\n"
     "9\t4\t1\t6\n"
     "tokens\n"
     "0\t9\tString\t0\t#5\n"
     "1\t4\t\t1\t0\n"
     "2\t8\tFlag\t0\t#1\n"
     "3\t10\t\t0\t0\n"
     "4\t0\t=\t0\t0\n"
     "5\t4\t\t0\t0\n"
     "6\t5\t\tabc\t0\n"
     "cells\t1\n",
     {}},
    {"LabelAndJump",
     "start\nWait(1)\nScriptJump(start)",
     "code\n"
     "0\t0\n"
     "1\t1\t1\t2\n"
     "4\t3\t1\t0\n"
     "tokens\n"
     "0\t1\tstart\t0\t-1\n"
     "1\t0\tWait\t0\t0\n"
     "2\t4\t\t1\t0\n"
     "3\t0\tScriptJump\t0\t0\n"
     "cells\t0\n",
     {}},
    // A label used before it stands is found; the not-found boxes follow every other one.
    {"LabelsCheckedAfterAllAreLinked",
     "Wait(later, gone)\nfirst\nfirst\nif(1) Wait(1)\nlater\nScriptJump(first)",
     "code\n"
     "0\t0\t2\t1\t2\n"
     "4\t3\n"
     "5\t3\n"
     "6\t4\t1\t5\n"
     "9\t0\t1\t6\n"
     "12\t1\n"
     "13\t7\t1\t3\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t1\tlater\t12\t-1\n"
     "2\t1\tgone\t-1\t-1\n"
     "3\t1\tfirst\t4\t-1\n"
     "4\t0\tif\t0\t0\n"
     "5\t4\t\t1\t0\n"
     "6\t4\t\t1\t0\n"
     "7\t0\tScriptJump\t0\t0\n"
     "cells\t0\n",
     {{"LABEL repetition (同一ラベルが重複しています) \n\nString:[first]", "ok"},
      {"括弧対応エラー", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[gone]", "ok"}}},
    {"IfElse",
     "if(Flag[1] = 1) { Wait(1) } else { Wait(2) }",
     "code\n"
     "0\t5\n"
     "1\t6\t3\t2\t3\t4\n"
     "6\t0\t1\t5\n"
     "9\t7\n"
     "10\t8\t1\t9\n"
     "13\t10\n"
     "14\t11\n"
     "15\t12\n"
     "16\t8\t1\t13\n"
     "19\t14\n"
     "tokens\n"
     "0\t0\tif\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t8\tFlag\t0\t#1\n"
     "3\t1\t=\t-1\t-1\n"
     "4\t4\t\t1\t0\n"
     "5\t10\t\t0\t0\n"
     "6\t0\t=\t0\t0\n"
     "7\t1\t{\t15\t-1\n"
     "8\t0\tWait\t0\t0\n"
     "9\t4\t\t1\t0\n"
     "10\t1\t}\t9\t-1\n"
     "11\t1\telse\t-1\t-1\n"
     "12\t1\t{\t19\t-1\n"
     "13\t4\t\t2\t0\n"
     "14\t1\t}\t15\t-1\n"
     "cells\t1\n",
     {}},
    {"Precedence",
     "Flag[1] = 1 + 2 * 3",
     "code\n"
     "0\t0\n"
     "1\t8\t5\t2\t3\t4\t5\t6\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t1\t0\n"
     "3\t1\t+\t-1\t-1\n"
     "4\t4\t\t2\t0\n"
     "5\t1\t*\t-1\t-1\n"
     "6\t4\t\t3\t0\n"
     "7\t10\t\t0\t0\n"
     "8\t0\t=\t0\t0\n"
     "cells\t1\n",
     {}},
    {"NestedCallPlusOne",
     "Flag[1] = Wait(5) + 1",
     "code\n"
     "0\t4\n"
     "1\t5\t0\n"
     "3\t2\t1\t3\n"
     "6\t0\n"
     "7\t5\t3\t4\t6\t7\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t0\tWait\t0\t0\n"
     "3\t4\t\t5\t0\n"
     "4\t10\t\t0\t0\n"
     "5\t0\t=\t0\t0\n"
     "6\t1\t+\t-1\t-1\n"
     "7\t4\t\t1\t0\n"
     "8\t10\t\t1\t0\n"
     "cells\t2\n",
     {}},
    {"ComputedIndexArgument",
     "StrOut(String[Flag[2] + 1])",
     "code\n"
     "0\t7\n"
     "1\t6\t3\t2\t3\t4\n"
     "6\t0\t1\t8\n"
     "tokens\n"
     "0\t0\tStrOut\t0\t0\n"
     "1\t4\t\t2\t0\n"
     "2\t8\tFlag\t0\t#1\n"
     "3\t1\t+\t-1\t-1\n"
     "4\t4\t\t1\t0\n"
     "5\t10\t\t0\t0\n"
     "6\t0\t=\t0\t0\n"
     "7\t4\t\t0\t0\n"
     "8\t9\tString\t0\t#7\n"
     "9\t10\t\t1\t0\n"
     "cells\t2\n",
     {}},
    {"Signs",
     "Wait(-5) Flag[1] = 3 * -2 Flag[1] = -5 + 3",
     "code\n"
     "0\t0\t1\t1\n"
     "3\t2\n"
     "4\t8\t3\t4\t5\t6\n"
     "9\t9\n"
     "10\t8\t4\t11\t12\t13\t14\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t-5\t0\n"
     "2\t8\tFlag\t0\t#3\n"
     "3\t4\t\t1\t0\n"
     "4\t4\t\t3\t0\n"
     "5\t1\t*\t-1\t-1\n"
     "6\t4\t\t-2\t0\n"
     "7\t10\t\t0\t0\n"
     "8\t0\t=\t0\t0\n"
     "9\t8\tFlag\t0\t#10\n"
     "10\t4\t\t1\t0\n"
     "11\t1\t-\t-1\t-1\n"
     "12\t4\t\t5\t0\n"
     "13\t1\t+\t-1\t-1\n"
     "14\t4\t\t3\t0\n"
     "15\t10\t\t1\t0\n"
     "cells\t2\n",
     {}},
    {"LoneCallIntoTarget",
     "Flag[1] = SkipModeCheck()",
     "code\n"
     "0\t0\n"
     "1\t4\t0\n"
     "3\t2\t0\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t0\tSkipModeCheck\t0\t0\n"
     "3\t10\t\t0\t0\n"
     "4\t0\t=\t0\t0\n"
     "cells\t1\n",
     {}},
    {"ShiftJisTrailBytes",
     "データ StrOut(\"ー＋｛\") ScriptJump(データ)",
     "code\n"
     "0\t0\n"
     "1\t1\t1\t2\n"
     "4\t3\t1\t0\n"
     "tokens\n"
     "0\t1\tデータ\t0\t-1\n"
     "1\t0\tStrOut\t0\t0\n"
     "2\t5\t\tー＋｛\t0\n"
     "3\t0\tScriptJump\t0\t0\n"
     "cells\t0\n",
     {}},
    {"NestedCallInArgument",
     "Flag[1] = Random(Random(3) + 1)",
     "code\n"
     "0\t4\n"
     "1\t5\t0\n"
     "3\t2\t1\t3\n"
     "6\t8\n"
     "7\t5\t3\t4\t6\t7\n"
     "12\t0\n"
     "13\t5\t0\n"
     "15\t2\t1\t8\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t0\tRandom\t0\t0\n"
     "3\t4\t\t3\t0\n"
     "4\t10\t\t0\t0\n"
     "5\t0\t=\t0\t0\n"
     "6\t1\t+\t-1\t-1\n"
     "7\t4\t\t1\t0\n"
     "8\t10\t\t1\t0\n"
     "9\t10\t\t2\t0\n"
     "cells\t3\n",
     {}},
    {"SignsInArguments",
     "Wait(1, -2, +3) Wait(- 4) Wait(-x)",
     "code\n"
     "0\t0\t3\t1\t2\t3\n"
     "5\t0\t1\t4\n"
     "8\t7\n"
     "9\t8\t2\t5\t6\n"
     "13\t0\t1\t7\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t-2\t0\n"
     "3\t4\t\t3\t0\n"
     "4\t4\t\t-4\t0\n"
     "5\t1\t-\t-1\t-1\n"
     "6\t1\tx\t-1\t-1\n"
     "7\t10\t\t0\t0\n"
     "8\t0\t=\t0\t0\n"
     "cells\t1\n",
     {{"LABEL not found (対応ラベルが見つかりません) \n\nString:[x]", "ok"}}},
    {"ElementIndexes",
     "Flag[Flag[1]] = GlobalFlag[2]",
     "code\n"
     "0\t3\n"
     "1\t4\t1\t2\n"
     "4\t5\n"
     "5\t4\t1\t3\n"
     "8\t0\n"
     "9\t4\t1\t7\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#5\n"
     "1\t4\t\t1\t0\n"
     "2\t8\tFlag\t0\t#1\n"
     "3\t10\t\t0\t0\n"
     "4\t0\t=\t0\t0\n"
     "5\t4\t\t0\t0\n"
     "6\t4\t\t2\t0\n"
     "7\t8\tGlobalFlag\t0\t#6\n"
     "8\t10\t\t1\t0\n"
     "cells\t2\n",
     {}},
    {"CommandWithoutArguments",
     "Wait Wait(1)",
     "code\n"
     "0\t1\n"
     "1\t0\t1\t2\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t1\tWait\t0\t-1\n"
     "2\t4\t\t1\t0\n"
     "cells\t0\n",
     {{"Command Parameter not found (命令に対する引数エリアが見つかりません) \n\nString:[Wait]",
       "ok"}}},
    {"PendingEndedBySemicolon",
     "Flag[1]; String[2]: Wait(1)",
     "code\n"
     "0\t0\n"
     "1\t2\n"
     "2\t4\t1\t5\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t9\tString\t0\t#3\n"
     "3\t4\t\t2\t0\n"
     "4\t0\tWait\t0\t0\n"
     "5\t4\t\t1\t0\n"
     "cells\t0\n",
     {}},
    {"UncoveredSeparators",
     "Wait(1) & ? ! Wait(2)",
     "code\n"
     "0\t0\t1\t1\n"
     "3\t0\t1\t2\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t2\t0\n"
     "cells\t0\n",
     {}},
    {"SeparatorsInsideExpressions",
     "Flag[1] = 2&3|!4 Wait(a;b, ,c, 1?2, x}y{) a b",
     "code\n"
     "0\t0\n"
     "1\t3\t1\t2\n"
     "4\t4\n"
     "5\t5\n"
     "6\t9\n"
     "7\t3\t2\t7\t8\n"
     "11\t14\n"
     "12\t3\t3\t11\t12\t13\n"
     "17\t17\n"
     "18\t3\t4\t15\t12\t16\t12\n"
     "24\t6\t5\t9\t0\t10\t14\t17\n"
     "31\t7\n"
     "32\t8\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t2\t0\n"
     "3\t0\t=\t0\t0\n"
     "4\t1\t3\t4\t-1\n"
     "5\t1\t4\t5\t-1\n"
     "6\t0\tWait\t0\t0\n"
     "7\t1\ta\t31\t-1\n"
     "8\t1\tb\t32\t-1\n"
     "9\t10\t\t0\t0\n"
     "10\t1\tc\t-1\t-1\n"
     "11\t4\t\t1\t0\n"
     "12\t1\t\t-1\t-1\n"
     "13\t4\t\t2\t0\n"
     "14\t10\t\t1\t0\n"
     "15\t1\tx\t-1\t-1\n"
     "16\t1\ty\t-1\t-1\n"
     "17\t10\t\t2\t0\n"
     "cells\t3\n",
     {{"LABEL not found (対応ラベルが見つかりません) \n\nString:[]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[x]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[y]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[c]", "ok"}}},
    {"Numbers",
     "Wait(0xFFFFFFFF, 010, 0x1F, 2147483648, -2147483649, 09)",
     "code\n"
     "0\t0\t6\t1\t2\t3\t4\t5\t6\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t2147483647\t0\n"
     "2\t4\t\t8\t0\n"
     "3\t4\t\t31\t0\n"
     "4\t4\t\t2147483647\t0\n"
     "5\t4\t\t-2147483648\t0\n"
     "6\t4\t\t0\t0\n"
     "cells\t0\n",
     {}},
    {"DecimalNumbers",
     "Wait(999999999, 1000000000, 2147483647, -999999999, +7, 12ab)",
     "code\n"
     "0\t0\t6\t1\t2\t3\t4\t5\t6\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t999999999\t0\n"
     "2\t4\t\t1000000000\t0\n"
     "3\t4\t\t2147483647\t0\n"
     "4\t4\t\t-999999999\t0\n"
     "5\t4\t\t7\t0\n"
     "6\t4\t\t12\t0\n"
     "cells\t0\n",
     {}},
    {"LiteralKeepsPunctuation",
     "StrOut(\"a,(b);c\")",
     "code\n"
     "0\t0\t1\t1\n"
     "tokens\n"
     "0\t0\tStrOut\t0\t0\n"
     "1\t5\t\ta,(b);c\t0\n"
     "cells\t0\n",
     {}},
    {"EmptyArguments",
     "Wait(1,,2) Wait( ) Wait(3, )",
     "code\n"
     "0\t0\t3\t1\t0\t2\n"
     "5\t0\t0\n"
     "7\t0\t1\t3\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t2\t0\n"
     "3\t4\t\t3\t0\n"
     "cells\t0\n",
     {}},
    {"LoneGroup",
     "Flag[1] = (1 + 2)",
     "code\n"
     "0\t0\n"
     "1\t6\t3\t2\t3\t4\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t1\t0\n"
     "3\t1\t+\t-1\t-1\n"
     "4\t4\t\t2\t0\n"
     "5\t10\t\t0\t0\n"
     "6\t0\t=\t0\t0\n"
     "cells\t1\n",
     {}},
    {"ParenthesisInsideLiteral",
     "Flag[1] = StringLength(\"a)b(\") + 1",
     "code\n"
     "0\t4\n"
     "1\t5\t0\n"
     "3\t2\t1\t3\n"
     "6\t0\n"
     "7\t5\t3\t4\t6\t7\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t0\tStringLength\t0\t0\n"
     "3\t5\t\ta)b(\t0\n"
     "4\t10\t\t0\t0\n"
     "5\t0\t=\t0\t0\n"
     "6\t1\t+\t-1\t-1\n"
     "7\t4\t\t1\t0\n"
     "8\t10\t\t1\t0\n"
     "cells\t2\n",
     {}},
    {"TextComparison",
     "Flag[1] = String[1] = \"abc\"",
     "code\n"
     "0\t0\n"
     "1\t7\t3\t3\t4\t5\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t1\t0\n"
     "3\t9\tString\t0\t#2\n"
     "4\t1\t=\t-1\t-1\n"
     "5\t5\t\tabc\t0\n"
     "6\t10\t\t0\t0\n"
     "7\t0\t=\t0\t0\n"
     "cells\t1\n",
     {}},
    {"ExpressionEnds",
     "label = 5 Flag[1] = 3 Wait(1)",
     "code\n"
     "0\t0\n"
     "1\t1\n"
     "2\t4\t1\t3\n"
     "5\t5\t1\t6\n"
     "tokens\n"
     "0\t1\tlabel\t0\t-1\n"
     "1\t8\tFlag\t0\t#2\n"
     "2\t4\t\t1\t0\n"
     "3\t4\t\t3\t0\n"
     "4\t0\t=\t0\t0\n"
     "5\t0\tWait\t0\t0\n"
     "6\t4\t\t1\t0\n"
     "cells\t0\n",
     {}},
    {"NormalisedText",
     "Wait(1)\t// a comment (\r\nStrOut(\"a\tb  c\")",
     "code\n"
     "0\t0\t1\t1\n"
     "3\t2\t1\t3\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t0\tStrOut\t0\t0\n"
     "3\t5\t\ta\\tb  c\t0\n"
     "cells\t0\n",
     {}},
    {"ArgumentListWithoutCloser",
     "Wait(1, \")\"",
     "code\n"
     "0\t3\n"
     "1\t4\t2\t1\t2\n"
     "5\t0\t1\t3\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t5\t\t)\t0\n"
     "3\t10\t\t0\t0\n"
     "4\t0\t=\t0\t0\n"
     "cells\t1\n",
     {}},
    {"ArgumentListWithoutCloserBeforeLastParenthesis",
     "Wait(\")\", (1)  ",
     "code\n"
     "0\t0\t2\t1\t2\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t5\t\t)\t0\n"
     "2\t4\t\t1\t0\n"
     "cells\t0\n",
     {}},
    {"ArgumentShapes",
     "Wait(1 , \"a\" , \"b\"c, d e, \"x\"+1)",
     "code\n"
     "0\t5\n"
     "1\t6\t2\t3\t4\n"
     "5\t9\n"
     "6\t6\t2\t7\t8\n"
     "10\t13\n"
     "11\t6\t3\t10\t11\t12\n"
     "16\t0\t5\t1\t2\t5\t9\t13\n"
     "tokens\n"
     "0\t0\tWait\t0\t0\n"
     "1\t4\t\t1\t0\n"
     "2\t5\t\ta\t0\n"
     "3\t5\t\tb\t0\n"
     "4\t1\tc\t-1\t-1\n"
     "5\t10\t\t0\t0\n"
     "6\t0\t=\t0\t0\n"
     "7\t1\td\t-1\t-1\n"
     "8\t1\te\t-1\t-1\n"
     "9\t10\t\t1\t0\n"
     "10\t5\t\tx\t0\n"
     "11\t1\t+\t-1\t-1\n"
     "12\t4\t\t1\t0\n"
     "13\t10\t\t2\t0\n"
     "cells\t3\n",
     {{"LABEL not found (対応ラベルが見つかりません) \n\nString:[c]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[d]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[e]", "ok"}}},
    {"AssignmentEndsAfterNumbers",
     "Flag[1] = 0x1Fz Flag[2] = 12ab Flag[3] = 019 + 1",
     "code\n"
     "0\t0\n"
     "1\t3\t1\t2\n"
     "4\t4\n"
     "5\t5\n"
     "6\t3\t1\t7\n"
     "9\t8\n"
     "10\t9\n"
     "11\t3\t3\t11\t12\t13\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t31\t0\n"
     "3\t0\t=\t0\t0\n"
     "4\t1\tz\t4\t-1\n"
     "5\t8\tFlag\t0\t#6\n"
     "6\t4\t\t2\t0\n"
     "7\t4\t\t12\t0\n"
     "8\t1\tab\t9\t-1\n"
     "9\t8\tFlag\t0\t#10\n"
     "10\t4\t\t3\t0\n"
     "11\t4\t\t1\t0\n"
     "12\t1\t+\t-1\t-1\n"
     "13\t4\t\t1\t0\n"
     "14\t10\t\t0\t0\n"
     "cells\t1\n",
     {}},
    {"SignsInsideExpressions",
     "Flag[1] = - 5 Flag[2] = 1 - -2 + - 3 Flag[3] = -1 - 2 Flag[4] = 2 * - -3 Wait(-4, 1 ? -5, (- "
     "6), 7 & - 8)",
     "code\n"
     "0\t0\n"
     "1\t3\t1\t2\n"
     "4\t4\n"
     "5\t3\t5\t6\t7\t8\t9\t10\n"
     "12\t12\n"
     "13\t3\t4\t7\t14\t7\t15\n"
     "19\t17\n"
     "20\t3\t4\t19\t20\t7\t21\n"
     "26\t28\n"
     "27\t3\t4\t25\t26\t7\t27\n"
     "33\t32\n"
     "34\t3\t4\t30\t26\t7\t31\n"
     "40\t23\t4\t24\t28\t29\t32\n"
     "tokens\n"
     "0\t8\tFlag\t0\t#1\n"
     "1\t4\t\t1\t0\n"
     "2\t4\t\t-5\t0\n"
     "3\t0\t=\t0\t0\n"
     "4\t8\tFlag\t0\t#5\n"
     "5\t4\t\t2\t0\n"
     "6\t4\t\t1\t0\n"
     "7\t1\t-\t-1\t-1\n"
     "8\t4\t\t-2\t0\n"
     "9\t1\t+\t-1\t-1\n"
     "10\t4\t\t-3\t0\n"
     "11\t10\t\t0\t0\n"
     "12\t8\tFlag\t0\t#13\n"
     "13\t4\t\t3\t0\n"
     "14\t4\t\t1\t0\n"
     "15\t4\t\t2\t0\n"
     "16\t10\t\t1\t0\n"
     "17\t8\tFlag\t0\t#18\n"
     "18\t4\t\t4\t0\n"
     "19\t4\t\t2\t0\n"
     "20\t1\t*\t-1\t-1\n"
     "21\t4\t\t-3\t0\n"
     "22\t10\t\t2\t0\n"
     "23\t0\tWait\t0\t0\n"
     "24\t4\t\t-4\t0\n"
     "25\t4\t\t1\t0\n"
     "26\t1\t\t-1\t-1\n"
     "27\t4\t\t5\t0\n"
     "28\t10\t\t3\t0\n"
     "29\t4\t\t-6\t0\n"
     "30\t4\t\t7\t0\n"
     "31\t4\t\t8\t0\n"
     "32\t10\t\t4\t0\n"
     "cells\t5\n",
     {{"LABEL not found (対応ラベルが見つかりません) \n\nString:[]", "ok"},
      {"LABEL not found (対応ラベルが見つかりません) \n\nString:[]", "ok"}}},
};

// To add a case, work out its listing from the script and not from the compiler's output, or the
// row only confirms what the compiler does now. Numbers show why: 0xFFFFFFFF and 2147483648 both
// end at 2147483647, 010 is octal and gives 8, and 09 stops at the 9 and gives 0. A sign joins its
// number in "3 * -2", giving -2, but "-5 + 3" as an assigned value keeps "-" and 5 as two tokens.
TEST(ScriptCompilerTest, GoldenListings) {
  // The checks in the loop are EXPECTs, so a failing row doesn't hide the rows after it.
  for (const GoldenCase& c : kGoldenCases) {
    // The rows share the same check lines, so without the name a failure wouldn't tell which
    // script it came from.
    SCOPED_TRACE(c.name);
    // Made anew for each row, so no tokens, code or cells of the row before can get into this
    // listing.
    CompiledScript script;
    // Must stand before the compile, whose boxes it is to record, and inside the loop, so that
    // each row is compared with its own boxes alone.
    MessageBoxCapture capture;
    // True is expected even for rows with boxes: a repeated or missing label, an if without braces
    // or a command without its argument list is reported, and the compile goes on. The conversion
    // comes first because the compiler works on CP932 bytes, where the second byte of a character
    // can equal a punctuation sign; the second byte of "ー" is that of "[". ShiftJisTrailBytes
    // checks that such characters stay whole.
    EXPECT_TRUE(ScriptCompileText(Utf8ToCp932(c.script), script));
    // Compares the complete lists, so an extra box, a missing one or two in the wrong order fails.
    // It must come after the compile, when the boxes have been shown.
    EXPECT_EQ(capture.Boxes(), Boxes(c.boxes));
    // The names and texts in the listing are CP932 like the script, so they are turned back into
    // UTF-8 to match this source. The comparison is by content, down to the last line break. A tab
    // inside a text is written as a backslash and a "t", which keeps it apart from the tabs
    // between the fields: "a\tb  c" in NormalisedText.
    EXPECT_EQ(Cp932ToUtf8(ScriptListingWrite(script)), c.listing);
  }
}

}  // namespace
}  // namespace tarn
