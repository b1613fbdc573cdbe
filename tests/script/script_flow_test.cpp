/*
 * Runs small text scripts from start to end and judges control flow and expressions by what they
 * leave in the context's flags and strings. Each test writes all its files first, then calls Run
 * once, which loads the start script, compiling it on the way, and executes until the frame stack
 * is empty. The scripts set a different flag on each path, so a flag still at 0 shows that a path
 * was skipped. Tests that expect error boxes create a MessageBoxCapture before Run, since compile
 * errors appear during the load.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "script/script_file.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// Script files in a game folder, run from the named one to the end of every frame.
class ScriptFlowTest : public testing::Test {
 protected:
  // Scripts are read as CP932, so the UTF-8 literals of this source are converted on the way to
  // disk.
  void Write(const std::string& name, const std::string& utf8) {
    folder_.Write(name, Utf8ToCp932(utf8));
  }
  // Both results are dropped: a script that meets errors may still go on, and the tests look at
  // its effects instead.
  void Run(const std::string& start) {
    ScriptFileCall(*context_, start);
    ScriptFrameListRun(*context_);
  }
  int32_t Flag(int index) const { return context_->flags[index]; }
  const ScriptText& String(int index) const { return context_->strings[index]; }

  TempGameFolder folder_;
  std::unique_ptr<ScriptContext> context_ = std::make_unique<ScriptContext>();
};

TEST_F(ScriptFlowTest, IfElseAndNestedBlocks) {
  Write("start.txt",
        "If(Flag[9]) { Flag[1] = 1 } else { Flag[1] = 2 }\n"
        "Flag[9] = 1\n"
        "If(Flag[9]) { Flag[2] = 1 } else { Flag[2] = 2 }\n"
        "If(0) { Flag[3] = 1 } Flag[4] = 1\n"
        "if(1 = 1) { Flag[5] = Flag[5] + 1 }\n"
        "If(0) Flag[6] = 7\n"  // no block to skip
        "If(1) { If(0) { Flag[7] = 1 } else { Flag[7] = 2 } Flag[8] = 3 } else { Flag[8] = 4 }\n"
        "If(\"\") { Flag[10] = 1 } If(\"a\") { Flag[11] = 1 }\n");
  Run("start.txt");
  // Indexed by flag number, so entry 0 is only padding and the loop starts at 1. Flag[3] and
  // Flag[10] stay 0 because 0 and an empty text both count as false; Flag[5] is 1 because the
  // block runs once.
  const int32_t expected[] = {0, 2, 1, 0, 1, 1, 7, 2, 3, 1, 0, 1};
  for (int i = 1; i < 12; ++i) EXPECT_EQ(Flag(i), expected[i]) << "Flag[" << i << "]";
}

TEST_F(ScriptFlowTest, CaseBlocksRunOnlyThroughTheChoiceEngine) {
  Write("start.txt",
        "Case(1) { Flag[1] = 1 } Flag[2] = 1\n"
        "MouseCase(1, 2) { Flag[3] = 1 } else { Flag[4] = 1 }\n"
        "KeyOverNext() { Flag[5] = 1 } Flag[6] = 1\n");
  Run("start.txt");
  // Reached in plain sequence, a case block is skipped like the block of a false If: the code
  // after it runs, and so does an else block, as Flag[4] shows.
  EXPECT_EQ(Flag(1), 0);
  EXPECT_EQ(Flag(2), 1);
  EXPECT_EQ(Flag(3), 0);
  EXPECT_EQ(Flag(4), 1);
  EXPECT_EQ(Flag(5), 0);
  EXPECT_EQ(Flag(6), 1);
}

TEST_F(ScriptFlowTest, ExpressionsAtRunTime) {
  Write("start.txt",
        "Flag[1] = 1 + 2 * 3 Flag[2] = -5 + 3 Flag[3] = 2 < 3 = 1\n"
        "Flag[4] = (1 + 2) * 3 Flag[Flag[1] + 1] = 5 Flag[9] = 2147483647 + 1\n"
        "String[1] = \"ab\" \"cd\" Flag[10] = String[1] = \"abcd\"\n"
        "String[2] = \"x\" String[2] = \"\" \"\"\n"
        "String[3] = \"x\" String[3] = \"\"\n"
        "Flag[11] = 0xFFFFFFFF Flag[12] = Flag[1] * -2\n");
  Run("start.txt");
  EXPECT_EQ(Flag(1), 7);
  // The minus belongs to the 5 alone: -5 + 3 is -2, where negating the whole sum would give -8.
  EXPECT_EQ(Flag(2), -2);
  // Comparisons group from the left: 2 < 3 gives 1, and 1 = 1 gives 1. Grouped from the right, 2 <
  // (3 = 1) would give 0.
  EXPECT_EQ(Flag(3), 1);
  EXPECT_EQ(Flag(4), 9);
  // The index is itself an expression: Flag[1] + 1 is 8.
  EXPECT_EQ(Flag(8), 5);
  // A sum past the top of the 32-bit range wraps round to the lowest value.
  EXPECT_EQ(Flag(9), INT32_MIN);
  EXPECT_EQ(String(1), "abcd");
  // The first = assigns and the second compares, so the flag gets the truth value 1.
  EXPECT_EQ(Flag(10), 1);
  // Two empty texts give no result: the target keeps its text; one empty text assigns it.
  EXPECT_EQ(String(2), "x");
  EXPECT_EQ(String(3), "");
  // Unlike the sum above, a literal that is too large is held at the maximum; it does not wrap to
  // -1.
  EXPECT_EQ(Flag(11), 2147483647);
  EXPECT_EQ(Flag(12), -14);
}

// Longer than the engine's fixed buffers (4096-byte expressions, 255-byte indexes); the "="
// call itself stays within the 128 arguments that the executor takes.
TEST_F(ScriptFlowTest, LongExpressionsAndIndexes) {
  std::string sum = "1";
  // Adds 59 more ones, so the result is 60. A much longer sum would run into the argument limit.
  for (int i = 1; i < 60; ++i) sum += " + 1";
  // Each text fits in 4096 bytes alone; only the two joined, 5000 bytes, go past it. The index
  // below has 301 digits, yet its leading zeros leave the value 5.
  const std::string a(3000, 'a');
  const std::string b(2000, 'b');
  Write("start.txt", "Flag[1] = " + sum + "\nFlag[" + std::string(300, '0') +
                         "5] = 9\nString[1] = \"" + a + "\" \"" + b + "\"\n");
  Run("start.txt");
  EXPECT_EQ(Flag(1), 60);
  EXPECT_EQ(Flag(5), 9);
  EXPECT_EQ(String(1), a + b);
}

TEST_F(ScriptFlowTest, RepeatedLabelJumpsToTheFirstDefinition) {
  Write("start.txt",
        "ScriptJump(twice) Flag[1] = 1 twice Flag[2] = 1 ScriptJump(out) twice Flag[3] = 1 out");
  MessageBoxCapture capture;
  Run("start.txt");
  // The single box reports the repeated label; it does not stop the script from running.
  ASSERT_EQ(capture.Boxes().size(), 1u);
  EXPECT_EQ(Flag(1), 0);
  EXPECT_EQ(Flag(2), 1);
  // Jumping to the second definition would have set this flag and left Flag[2] at 0.
  EXPECT_EQ(Flag(3), 0);
}

TEST_F(ScriptFlowTest, CallsAndJumpsAcrossFiles) {
  Write("start.txt",
        "ScriptCall(\"sub.txt\") Flag[2] = Flag[10]\n"
        "ScriptCall(\"sub.txt\", part) Flag[3] = Flag[11]\n"
        "ScriptCall(local) Flag[4] = Flag[12]\n"
        "ScriptJump(\"other.txt\", there)\n"
        "Flag[99] = 1\n"
        "local Flag[12] = 5\n");
  // Called from the top, the jump passes over part, so only Flag[10] is set; called at part, only
  // Flag[11] is.
  Write("sub.txt", "Flag[10] = 10 ScriptJump(end) part Flag[11] = 11 end");
  Write("other.txt", "Flag[20] = 1 there Flag[21] = 1 ScriptJump(\"last.txt\") Flag[22] = 1");
  Write("last.txt", "Flag[23] = 1");
  Run("start.txt");
  // The caller copies Flag[10] right after the call, so 10 proves that the called frame finished
  // before the next command ran.
  EXPECT_EQ(Flag(2), 10);
  EXPECT_EQ(Flag(3), 11);
  // A call to a label in the same file runs from there to the end of the script and then comes
  // back.
  EXPECT_EQ(Flag(4), 5);
  EXPECT_EQ(Flag(20), 0);
  EXPECT_EQ(Flag(21), 1);
  EXPECT_EQ(Flag(22), 0);
  EXPECT_EQ(Flag(23), 1);
  // A jump to another file does not return, unlike a call, so the rest of start.txt is never
  // reached.
  EXPECT_EQ(Flag(99), 0);
  EXPECT_EQ(context_->current_frame, nullptr);
}

TEST_F(ScriptFlowTest, MissingLabelsShowLabelErrorsAndGoOn) {
  Write("missing.txt",
        "ScriptJump(nowhere) Flag[1] = 1\n"
        "ScriptCall(nowhere) Flag[2] = 1\n"
        "ScriptJump(\"other.txt\", nolabel) Flag[3] = 1\n"
        "ScriptCall(\"other.txt\", nolabel) Flag[4] = 1\n"
        "ScriptCall(1) Flag[5] = 1\n");
  // The file has to exist, or the jump and call into it would show file access boxes instead of
  // label boxes.
  Write("other.txt", "Flag[20] = 1");
  MessageBoxCapture capture;
  Run("missing.txt");
  const std::string not_found = "LABEL not found (対応ラベルが見つかりません) \n\nString:[nowhere]";
  const ShownBox compile_box{"Tarn Compiler Error", not_found, "ok", "ok"};
  auto label_box = [](const std::string& text) {
    return ShownBox{"Label Error", text, "ok", "ok"};
  };
  // The two leading boxes come from compiling, one for each use of nowhere. Labels looked up in
  // another file, such as nolabel, are reported only when the command runs.
  const std::vector<ShownBox> expected = {
      compile_box,
      compile_box,
      label_box("ScriptJump Label Not Found\n\nCommand[ScriptJump]\nScripte[missing.txt]\n\n"
                "JumpLabel[nowhere]"),
      // The call loads this script again, which reports its missing labels again.
      compile_box,
      compile_box,
      label_box("ScriptCall Label Not Found\n\nCommand[ScriptCall]\nScripte[missing.txt]\n\n"
                "CallLabel[nowhere]"),
      label_box("ScriptJump Label Not Found\n\nCommand[ScriptJump]\nScripte[missing.txt]\n\n"
                "JumpFile[other.txt]\nJumpLabel[nolabel]"),
      label_box("ScriptCall Label Not Found\n\nCommand[ScriptCall]\nScripte[missing.txt]\n\n"
                "CallFile[other.txt]\nCallLabel[nolabel]"),
      label_box("ScriptJump Parameter Error\n\nCommand[ScriptJump]\nScripte[missing.txt]\n\n"
                "Parameter is NotLabelType and NotStringType"),
  };
  // Compares the whole list, so an extra box or a changed order fails too.
  EXPECT_EQ(capture.Boxes(), expected);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(Flag(i), 1) << "Flag[" << i << "]";
  // A new frame that found no label ends at once: other.txt never ran.
  EXPECT_EQ(Flag(20), 0);
}

}  // namespace
}  // namespace tarn
