/*
 * Checks how script files, compiled or plain text, become frames on the context's stack and run
 * from there. The fixture writes files into a temporary game folder; ScriptFileCall pushes a frame
 * for the named script, and ScriptFrameListRun executes until no frame is left, so a test has to
 * look at the pushed frame before that run. Tests that need only the load call ScriptFileLoad on a
 * frame of their own. Failures are judged by the message boxes, so a MessageBoxCapture must exist
 * before the load that shows them.
 */
#include "script/script_file.h"

#include <gtest/gtest.h>

#include <string>

#include "script/compiled_script_file.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "support/byte_builder.h"
#include "support/message_box_capture.h"
#include "support/script_test_kit.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

class ScriptFileTest : public testing::Test {
 protected:
  // The view is built from pointer and size, so zero bytes inside a compiled file do not cut it
  // short.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    folder.Write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
  // A script that records the text literal "ok" and the Flag element 1.
  TnsBuilder Recorder() {
    // Tests below count on this exact shape: four code words and one value cell. A change here
    // moves the counts and the patch offset they use.
    TnsBuilder b;
    const uint32_t command = b.Command("StringLength");  // token 0
    b.Instruction(command, {b.StringLiteral("ok"), b.FlagElement("Flag", 1)});
    b.ValueCell();
    return b;
  }

  TempGameFolder folder;
  ScriptTestKit kit;
  // While the fixture lives, running StringLength calls Record instead, which adds the evaluated
  // arguments to ScriptTestKit::records.
  CommandHandlerOverride record{"StringLength", ScriptTestKit::Record};
};

TEST_F(ScriptFileTest, CompiledFileRunsWithPlainOrScrambledPool) {
  for (bool scrambled : {false, true}) {
    SCOPED_TRACE(scrambled);
    // The records are static and outlive a pass; without this the second pass would find two
    // entries instead of one.
    ScriptTestKit::records.clear();
    Write("start.tns", Recorder().File(scrambled));
    kit.context->flags[1] = 12;
    // The file was written as start.tns: the lookup ignores case, while the frame keeps the
    // caller's spelling.
    ASSERT_TRUE(ScriptFileCall(*kit.context, "START.TNS"));
    EXPECT_EQ(kit.context->current_frame->script_name, "START.TNS");
    EXPECT_EQ(kit.context->current_frame->ValueCellCount(), 1);
    EXPECT_TRUE(ScriptFrameListRun(*kit.context));
    ASSERT_EQ(ScriptTestKit::records.size(), 1u);
    EXPECT_EQ(ScriptTestKit::records[0][0].text, "ok");
    // The element is evaluated when the instruction runs, so the record holds the value of
    // Flag[1], 12, and not the index 1.
    EXPECT_EQ(ScriptTestKit::records[0][1].integer, 12);
  }
}

TEST_F(ScriptFileTest, ShortHeadersLeaveTheLaterFieldsZero) {
  struct Case {
    uint32_t header_size;
    int32_t cells;
  };
  // A 44-byte header still holds the cell count, so it reads 1; at 40 bytes that field is cut off
  // and counts as 0. The code count lies earlier and survives both.
  for (const Case& c : {Case{44, 1}, Case{40, 0}}) {
    SCOPED_TRACE(c.header_size);
    Write("s.tns", Recorder().File(false, c.header_size));
    ScriptFrame frame;
    ASSERT_TRUE(ScriptFileLoad(frame, "s.tns"));
    EXPECT_EQ(frame.CodeCount(), 4);
    EXPECT_EQ(frame.ValueCellCount(), c.cells);
  }
}

TEST_F(ScriptFileTest, CachedCommandIndexIsNeverTakenFromTheFile) {
  TnsBuilder b = Recorder();
  // The patch below lands at 48 + 16 + 12 = 76: past the header and four 4-byte code words, then
  // 12 bytes into token 0. The field holds the row plus one, so 2 claims row 1.
  std::vector<uint8_t> file = b.File();
  // The first token's extra field claims row 1 ("If").
  PutU32(file, 48 + 4 * 4 + 12, 2);
  Write("s.tns", file);
  ScriptFileCall(*kit.context, "s.tns");
  ScriptFrameListRun(*kit.context);
  // One record shows that the command was resolved by its name to StringLength; had the claimed
  // row been used, Record would not have run.
  EXPECT_EQ(ScriptTestKit::records.size(), 1u);
}

TEST_F(ScriptFileTest, BrokenCompiledFilesFailWithTheBox) {
  const std::vector<uint8_t> good = Recorder().File();
  struct Case {
    const char* label;
    size_t offset;  // header field to patch, or the size to cut the file to
    uint32_t value;
    bool cut;
  };
  // Several values are chosen to slip past a bounds check done in 32 bits: 0x40000001 codes of 4
  // bytes come to 0x100000004, which wraps to just 4.
  const Case cases[] = {
      {"code offset past the end", kTnsCodeOffset, 0xFFFFFFF0, false},
      {"code count wrapping 32 bits", kTnsCodeCountOffset, 0x40000001, false},
      {"token count past the end", kTnsTokenCountOffset, 1000, false},
      {"token offset plus size wraps", kTnsTokenOffset, 0xFFFFFFF8, false},
      {"pool past the end", kTnsPoolSizeOffset, 0x7FFFFFFF, false},
      {"more cells than tokens", kTnsValueCellCountOffset, 0x7FFFFFFF, false},
      {"truncated file", good.size() - 1, 0, true},
      {"header only", 30, 0, true},
      {"cut to four bytes", 4, 0, true},
      {"nothing at all", 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from a fresh copy, so exactly one thing is broken at a time.
    std::vector<uint8_t> file = good;
    if (c.cut) {
      file.resize(c.offset);
    } else {
      PutU32(file, c.offset, c.value);
    }
    Write("bad.tns", file);
    MessageBoxCapture boxes;
    ScriptFrame frame;
    EXPECT_FALSE(ScriptFileLoad(frame, "bad.tns"));
    // A failed load must leave no code behind in the frame.
    EXPECT_EQ(frame.CodeCount(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Script Convert Error");
    EXPECT_EQ(boxes.Boxes()[0].text, "Script Convert Error\n\nScripte[bad.tns]");
  }
}

TEST_F(ScriptFileTest, MissingFileAsksAndTheCallerGoesOn) {
  // Answers are used up in order: retry tries the file again and brings the second box, ignore
  // then goes on without it.
  MessageBoxCapture boxes("retry,ignore");
  EXPECT_TRUE(ScriptFileCall(*kit.context, "none.tns"));
  ASSERT_NE(kit.context->current_frame, nullptr);
  // Ignoring still pushes a frame, only an empty one; the run below removes it, so the caller's
  // own script could continue.
  EXPECT_EQ(kit.context->current_frame->CodeCount(), 0);
  EXPECT_TRUE(ScriptFrameListRun(*kit.context));
  EXPECT_EQ(kit.context->current_frame, nullptr);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
  EXPECT_EQ(boxes.Boxes()[0].buttons, "abortretryignore");
  EXPECT_EQ(boxes.Icons()[0], "error");
  // Only the start is compared, which leaves the wording of the error comment open.
  EXPECT_TRUE(boxes.Boxes()[0].text.starts_with("filename:none.tns\nerrorcode:2\n\nerrorcomment:"));
  EXPECT_EQ(boxes.Boxes()[1].answer, "ignore");
}

TEST_F(ScriptFileTest, TextScriptsAreCompiledAndBrokenOnesGiveTheBox) {
  folder.Write("text.txt", "Flag[1] = 1 + 2 * 3\nString[5] = \"a\"\n");
  ScriptFileCall(*kit.context, "text.txt");
  EXPECT_TRUE(ScriptFrameListRun(*kit.context));
  EXPECT_EQ(kit.context->flags[1], 7);
  EXPECT_EQ(kit.context->strings[5], "a");

  folder.Write("broken.txt", "Flag[1] = \"unclosed\n");
  MessageBoxCapture boxes;
  ScriptFrame frame;
  EXPECT_FALSE(ScriptFileLoad(frame, "broken.txt"));
  // The compiler may show a box of its own finding first, so only the last box is checked.
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes().back().caption, "Script Convert Error");
  EXPECT_EQ(boxes.Boxes().back().text, "Script Convert Error\n\nScripte[broken.txt]");
}

TEST_F(ScriptFileTest, CallsJumpsAndBlocksRunThroughTheFrameStack) {
  folder.Write("sub.txt", "Flag[6] = Flag[6] + 100\n");
  folder.Write("flow.txt",
               "ScriptCall(part)\n"
               "ScriptCall(\"sub.txt\")\n"
               "If(Flag[5] = 1) { Flag[7] = 1 } else { Flag[7] = 2 }\n"
               "ScriptJump(end)\n"
               "part\n"
               "Flag[5] = Flag[5] + 1\n"
               "Flag[6] = Flag[6] + 1\n"
               "end\n");
  ScriptFileCall(*kit.context, "flow.txt");
  EXPECT_TRUE(ScriptFrameListRun(*kit.context));
  // The label runs in its own frame to the end of the script; the jump then passes over it.
  EXPECT_EQ(kit.context->flags[5], 1);
  // The call to part adds 1 and sub.txt adds 100. If the jump failed to pass over part, this would
  // be 102 and Flag[5] would be 2.
  EXPECT_EQ(kit.context->flags[6], 101);
  EXPECT_EQ(kit.context->flags[7], 1);
}

TEST_F(ScriptFileTest, LoadsOfOneScriptShareItsReadMarks) {
  Write("marks.tns", Recorder().File());
  ScriptFrame first, second;
  ASSERT_TRUE(ScriptFileLoad(first, "marks.tns"));
  ASSERT_TRUE(ScriptFileLoad(second, "MARKS.TNS"));
  // Without this check, two null pointers would pass the comparison below.
  ASSERT_NE(first.read_marks, nullptr);
  EXPECT_EQ(first.read_marks, second.read_marks);

  // The first run marks the instruction; the second sees it as read.
  for (uint8_t expected : {0, 1}) {
    ScriptFileCall(*kit.context, "marks.tns");
    ScriptFrame* frame = kit.context->current_frame;
    // A full ScriptFrameListRun would remove the frame, whose marks are still read below.
    ScriptExecute(*kit.context);
    // The context gets the mark as it stood before this run, while the shared array already holds
    // 1.
    EXPECT_EQ(kit.context->read_mark, expected);
    EXPECT_EQ(frame->read_marks[0], 1);
    // Empties the stack for the next pass. The marks outlive the frame, which is why that pass
    // expects 1.
    ScriptContextFramesClear(*kit.context);
  }
}

TEST_F(ScriptFileTest, NamesOutsideTheGameFolderAreNotRead) {
  folder.Write("../outside.tns", "TNS");
  MessageBoxCapture boxes;
  ScriptFrame frame;
  // The file does exist, so the refusal comes from the name. Three bytes that had been read would
  // give the convert box instead of the access box.
  EXPECT_FALSE(ScriptFileLoad(frame, "..\\outside.tns"));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
}

}  // namespace
}  // namespace tarn
