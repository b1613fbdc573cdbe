#include "script/script_executor.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "savedata/save_data.h"
#include "script/script_operand.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "support/message_box_capture.h"
#include "support/script_test_kit.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// "主人公" and "汎用文字変数" in Shift-JIS.
constexpr char kProtagonist[] = "\x8E\xE5\x90\x6C\x8C\xF6";
constexpr char kGeneralString[] = "\x94\xC4\x97\x70\x95\xB6\x8E\x9A\x95\xCF\x90\x94";

// Stand-in commands: "Random" gives ScriptTestKit::give, "StringLength" records its arguments.
class ExecutorTest : public testing::Test {
 protected:
  ScriptContext& context() { return *kit.context; }
  // Runs the script as the only frame until it ends; the frame stays for inspection.
  ScriptFrame& Execute(const TnsBuilder& script) {
    // Callers read the returned frame before they clear the frame list; the reference must not be
    // used after that.
    ScriptFrame& frame = kit.Push(script);
    ScriptExecute(context());
    return frame;
  }
  // An assignment takes two steps in the code: a statement names the target and leaves it pending,
  // then the next command that gives a result stores it there. The target token must come from the
  // same builder.
  void Assign(TnsBuilder& b, uint32_t target) {
    b.Statement(target);
    b.Instruction(b.Command("Random"), {});
  }

  // Members are destroyed in reverse order, so both overrides go before the kit does.
  ScriptTestKit kit;
  CommandHandlerOverride give{"Random", ScriptTestKit::Give};
  CommandHandlerOverride record{"StringLength", ScriptTestKit::Record};
};

TEST_F(ExecutorTest, AssignmentStoresIntoEveryTargetKind) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  struct Case {
    const char* label;
    // Makes the target token inside the builder of the case, because a token number has meaning
    // only within its own script.
    std::function<uint32_t(TnsBuilder&)> target;
    ScriptValue result;
    std::function<void()> check;
  };
  // 65535 and 9999 are the last valid indexes of their tables; the out-of-area tests below use
  // 65536 and 10000.
  const std::vector<Case> cases = {
      {"Flag[65535]", [](TnsBuilder& b) { return b.FlagElement("Flag", 65535); }, IntegerValue(7),
       [&] { EXPECT_EQ(context().flags[65535], 7); }},
      {"GlobalFlag[9999]", [](TnsBuilder& b) { return b.FlagElement("GlobalFlag", 9999); },
       IntegerValue(-3), [&] { EXPECT_EQ(environment.GlobalFlag[9999], -3); }},
      // The number is stored whatever the result's kind.
      {"Flag from a text", [](TnsBuilder& b) { return b.FlagElement("Flag", 2); }, TextValue("x"),
       [&] { EXPECT_EQ(context().flags[2], 0); }},
      {"String[3]", [](TnsBuilder& b) { return b.StringElement("String", 3); }, TextValue("abc"),
       [&] { EXPECT_EQ(context().strings[3], "abc"); }},
      {"GlobalString[0]", [](TnsBuilder& b) { return b.StringElement("GlobalString", 0); },
       TextValue("g"), [&] { EXPECT_EQ(environment.GlobalString[0], "g"); }},
      {"protagonist", [](TnsBuilder& b) { return b.StringVariable(kProtagonist); },
       TextValue("hero"), [&] { EXPECT_EQ(environment.protagonist_name, "hero"); }},
      {"tempglobalstring", [](TnsBuilder& b) { return b.StringVariable("tempglobalstring"); },
       TextValue("t"), [&] { EXPECT_EQ(context().temp_global_string, "t"); }},
      {"general string", [](TnsBuilder& b) { return b.StringVariable(kGeneralString); },
       TextValue("u"), [&] { EXPECT_EQ(context().general_string, "u"); }},
      // An integer carries no text: a text target becomes empty.
      {"String from an integer", [](TnsBuilder& b) { return b.StringElement("String", 4); },
       IntegerValue(5), [&] { EXPECT_EQ(context().strings[4], ""); }},
      {"String without index", [](TnsBuilder& b) { return b.StringVariable("String"); },
       TextValue("lost"), [&] { EXPECT_FALSE(context().strings[0].has_value()); }},
  };
  // Start values that differ from the expected ones reveal a skipped store: Flag[2] must go from 5
  // to 0 and String[4] from "old" to an empty text.
  context().flags[2] = 5;
  context().strings[4] = "old";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TnsBuilder b;
    Assign(b, c.target(b));
    ScriptTestKit::give = c.result;
    MessageBoxCapture boxes;
    Execute(b);
    // No target kind shows a box, not even String without an index, whose text is simply lost.
    EXPECT_TRUE(boxes.Boxes().empty());
    c.check();
    ScriptContextFramesClear(context());
  }
}

TEST_F(ExecutorTest, IntegerTargetsAndValueCellsFeedLaterArguments) {
  TnsBuilder b;
  // A literal can be a target too: the result overwrites its 0, so the same token used as an
  // argument further on reads 41.
  const uint32_t literal = b.IntegerLiteral(0);
  const uint32_t cell = b.ValueCell();
  Assign(b, literal);
  Assign(b, cell);
  b.Instruction(b.Command("StringLength"), {literal, cell});
  ScriptTestKit::give = IntegerValue(41);
  ScriptFrame& frame = Execute(b);
  ASSERT_EQ(ScriptTestKit::records.size(), 1u);
  EXPECT_EQ(ScriptTestKit::records[0][0].integer, 41);
  // The kind an argument reports for a value cell follows what was stored last: an integer here, a
  // text after the next run.
  EXPECT_EQ(ScriptTestKit::records[0][1].kind, ScriptTokenKind::ValueCellInteger);
  EXPECT_EQ(ScriptTestKit::records[0][1].integer, 41);

  // The same cell then takes a text, and a result of kind none leaves it so.
  frame.pc = 0;
  // With pc back at 0 the same frame runs its code again, and its cells still hold what the run
  // before stored.
  ScriptTestKit::give = TextValue("hi");
  ScriptExecute(context());
  ScriptTestKit::give = ScriptValue{};
  frame.pc = 0;
  ScriptExecute(context());
  ASSERT_EQ(ScriptTestKit::records.size(), 3u);
  // Record 0 belongs to the integer run; 1 is the run that stored "hi" and 2 the run whose result
  // had kind none.
  for (size_t call : {1u, 2u}) {
    const RecordedArgument& argument = ScriptTestKit::records[call][1];
    EXPECT_EQ(argument.kind, ScriptTokenKind::ValueCellString);
    EXPECT_FALSE(argument.has_integer);
    EXPECT_EQ(argument.text, "hi");
  }
}

// Flag[1] starts at 5 and has to keep it twice: when the first Random gives nothing, and when the
// second gives 9 after the pending target has been dropped.
TEST_F(ExecutorTest, NoResultLeavesTargetAndDropsPendingAssignment) {
  TnsBuilder b;
  const uint32_t give = b.Command("Random");
  b.Statement(b.FlagElement("Flag", 1));
  b.Instruction(give, {});  // gives nothing
  b.Instruction(b.Command("StringLength"), {});
  b.Instruction(give, {});  // no target is pending any more
  context().flags[1] = 5;
  ScriptFrame& frame = kit.Push(b);
  // An empty give means no result at all, unlike the ScriptValue{} of the test above, which is a
  // result of kind none.
  ScriptTestKit::give.reset();
  // One instruction at a time: a set quit request makes the executor return after each.
  SystemEnvironmentGet().quit_request = 1;
  ScriptExecute(context());
  ScriptExecute(context());
  // This has to be checked before give is set to 9; otherwise a target still pending would only
  // show up as a changed flag at the end.
  EXPECT_EQ(frame.pending, 0);
  ScriptTestKit::give = IntegerValue(9);
  while (frame.pc < frame.CodeCount()) ScriptExecute(context());
  EXPECT_EQ(context().flags[1], 5);
}

TEST_F(ExecutorTest, BareEqualsWithoutOperandsKeepsTheTargetPending) {
  TnsBuilder b;
  b.Statement(b.FlagElement("Flag", 3));
  // Without arguments "=" does not reach its handler, so records stays empty. Neither it nor the
  // unknown command uses up the pending target, and the 8 from Random lands in Flag[3].
  b.Instruction(b.Command("="), {});
  b.Instruction(b.Command("NoSuchCommand"), {});
  b.Instruction(b.Command("Random"), {});
  CommandHandlerOverride equals("=", ScriptTestKit::Record);
  ScriptTestKit::give = IntegerValue(8);
  Execute(b);
  EXPECT_TRUE(ScriptTestKit::records.empty());
  EXPECT_EQ(context().flags[3], 8);
}

struct OutOfAreaCase {
  const char* table;
  int32_t index;
  const char* text;
  const char* caption;
};

TEST_F(ExecutorTest, OutOfAreaReadsShowTheirBoxAndGiveAStandIn) {
  // 10000 and 65536 are the first indexes past the end, and -1 covers the other side. The box
  // prints the index as a signed number.
  const OutOfAreaCase cases[] = {
      {"GlobalFlag", 10000, "GlobalFlag Out Of Area\n\n  GlobalFlag[10000]",
       "GlobalFlag Out Of Area Error"},
      {"Flag", 65536, "NomalFlag Out Of Area\n\n  Flag[65536]", "NomalFlag Out Of Area Error"},
      {"GlobalString", 10000, "GlobalString Out Of Area\n\n  GlobalString[10000]",
       "GlobalString Out Of Area Error"},
      {"String", -1, "NomalString Out Of Area\n\n  String[-1]", "NomalFlag Out Of Area Error"},
  };
  for (const OutOfAreaCase& c : cases) {
    SCOPED_TRACE(c.table);
    ScriptTestKit::records.clear();
    const bool flag = std::string_view(c.table).ends_with("Flag");
    TnsBuilder b;
    const uint32_t element =
        flag ? b.FlagElement(c.table, c.index) : b.StringElement(c.table, c.index);
    b.Instruction(b.Command("StringLength"), {element});
    MessageBoxCapture boxes;
    Execute(b);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    EXPECT_EQ(boxes.Boxes()[0].caption, c.caption);
    EXPECT_EQ(boxes.Boxes()[0].buttons, "ok");
    ASSERT_EQ(ScriptTestKit::records.size(), 1u);
    const RecordedArgument& argument = ScriptTestKit::records[0][0];
    // The command still runs after the box. A flag is replaced by the integer 0, a string by a
    // text that is present but empty, so has_integer and text together tell the two apart.
    EXPECT_EQ(argument.has_integer, flag);
    EXPECT_EQ(argument.integer, 0);
    EXPECT_EQ(argument.text, flag ? std::nullopt : std::optional<std::string>(""));
    ScriptContextFramesClear(context());
  }
}

TEST_F(ExecutorTest, OutOfAreaStoresAreDroppedWithABoxForFlagsOnly) {
  struct Case {
    bool flag;
    const char* table;
    int32_t index;
    // Number of boxes expected: a flag store reports the bad index, a string store drops the text
    // silently.
    size_t boxes;
  };
  const Case cases[] = {{true, "Flag", 65536, 1},
                        {true, "GlobalFlag", -5, 1},
                        {false, "String", 65536, 0},
                        {false, "GlobalString", 10000, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    TnsBuilder b;
    Assign(b, c.flag ? b.FlagElement(c.table, c.index) : b.StringElement(c.table, c.index));
    // The result's kind fits the target, so the index is the only reason for the store to fail.
    ScriptTestKit::give = c.flag ? IntegerValue(1) : TextValue("x");
    MessageBoxCapture boxes;
    Execute(b);
    EXPECT_EQ(boxes.Boxes().size(), c.boxes);
    ScriptContextFramesClear(context());
  }
}

// Calls ScriptOperandValueGet directly on a pushed frame, so no instruction runs and both operands
// are read through the path with its own box wording.
TEST_F(ExecutorTest, ChoiceOperandsLeaveEmptyStringsAloneAndUseTheirOwnBoxes) {
  TnsBuilder b;
  const uint32_t unset = b.StringElement("String", 7);
  const uint32_t outside = b.FlagElement("Flag", 70000);
  ScriptFrame& frame = kit.Push(b);
  MessageBoxCapture boxes;
  // An unset string reads as null, and the read must not create an empty text in its slot.
  EXPECT_TRUE(ScriptOperandValueGet(frame, unset, context()).IsNull());
  EXPECT_FALSE(context().strings[7].has_value());
  EXPECT_EQ(ScriptOperandValueGet(frame, outside, context()).IntegerGet(), 0);
  // Two reads but one box: the unset string is not reported, only Flag[70000].
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, "FlagTable Out Of Area\n\n  Flag[70000]");
  EXPECT_EQ(boxes.Boxes()[0].caption, "Flag Out Of Area Error");
}

TEST_F(ExecutorTest, BrokenReferencesAreNullArguments) {
  TnsBuilder b;
  // 2^30 lies far beyond the pool and the token table of a script this small.
  const uint32_t far = 1u << 30;
  const uint32_t arguments[] = {
      b.Raw(4, 0, far, 0),                                       // integer past the pool
      b.Raw(5, 0, far, 0),                                       // text past the pool
      b.Raw(1, far, 0, 0),                                       // word without a name
      b.Raw(11, 0, 99, 0),                                       // value cell that does not exist
      b.Raw(99, 0, 0, 0),                                        // no such kind
      b.Raw(8, b.ValueOffset(b.StringLiteral("Flag")), 0, far),  // index past the pool
      1u << 20,                                                  // token past the table
  };
  // A text that would run off the end of the pool.
  const uint32_t unterminated = b.Raw(5, 0, 0, 0);
  const uint32_t record = b.Command("StringLength");
  // An instruction is laid out as the command token, the argument count and then one token per
  // argument; it is written word by word here to mix in broken tokens.
  b.CodeWord(record);
  // The seven tokens of the array plus the unterminated text; this count has to change together
  // with that list.
  b.CodeWord(8);
  for (uint32_t argument : arguments) b.CodeWord(argument);
  b.CodeWord(unterminated);
  // An instruction whose argument words run past the end of the code.
  b.Instruction(record, {});
  CompiledScript script = b.Script();
  // The pool size must be read before push_back: the old size is the offset of the 'x' added next,
  // which makes the token's text start on the very last byte.
  script.tokens[unterminated].value = static_cast<uint32_t>(script.pool.size());
  script.pool.push_back('x');  // the last pool byte is not a NUL
  // An instruction without arguments ends in its count word, so back() is the count of the second
  // instruction.
  script.code.back() = 3;      // three arguments claimed, none there
  ScriptFrame& frame = kit.Push(b);
  // Replaces the script that Push took from the builder, which lacks the changes made above.
  frame.script = std::move(script);
  ScriptExecute(context());
  // Both instructions reach the handler. A broken reference becomes a null argument instead of
  // being left out, so the arguments after it keep their positions.
  ASSERT_EQ(ScriptTestKit::records.size(), 2u);
  for (const RecordedArgument& argument : ScriptTestKit::records[0]) {
    EXPECT_FALSE(argument.has_integer);
    EXPECT_FALSE(argument.text.has_value());
  }
  EXPECT_EQ(ScriptTestKit::records[0].size(), 8u);
  EXPECT_EQ(ScriptTestKit::records[1].size(), 3u);
  // Three claimed but absent words would carry pc beyond the code; it has to stop exactly at the
  // end.
  EXPECT_EQ(frame.pc, frame.CodeCount());
}

TEST_F(ExecutorTest, TooManyArgumentsShowTheBoxAndSkipTheInstruction) {
  struct Case {
    uint32_t count;
    const char* text;
  };
  // The box prints the count as a signed number, so 0xFFFFFFFF appears as -1.
  const Case cases[] = {{129, "ParameterCount \n\n [129]"},
                        {0xFFFFFFFF, "ParameterCount \n\n [-1]"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    ScriptTestKit::records.clear();
    TnsBuilder b;
    const uint32_t literal = b.IntegerLiteral(1);
    b.CodeWord(b.Command("StringLength"));
    b.CodeWord(c.count);
    // With a count of 129 these are exactly the words to skip: 2 + 129 = 131 is where the next
    // instruction starts. With 0xFFFFFFFF a 32-bit sum would wrap to 1 and land back inside this
    // instruction, so the skip must be limited to the end of the code.
    for (int i = 0; i < 129; ++i) b.CodeWord(literal);
    b.Instruction(b.Command("StringLength"), {literal});
    MessageBoxCapture boxes;
    ScriptFrame& frame = Execute(b);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Parameter Area OverFlow");
    EXPECT_EQ(boxes.Boxes()[0].text, c.text);
    // 129 arguments skip to the next instruction; a count past the code ends the script.
    EXPECT_EQ(ScriptTestKit::records.size(), c.count == 129 ? 1u : 0u);
    EXPECT_EQ(frame.pc, frame.CodeCount());
    ScriptContextFramesClear(context());
  }
}

TEST_F(ExecutorTest, InterruptBlockPassesOverFlagZeroCommands) {
  CommandHandlerOverride key_wait("KeyWait", ScriptTestKit::Record);
  CommandHandlerOverride graphic_load("GraphicLoad", ScriptTestKit::Record);
  TnsBuilder b;
  // KeyWait has no argument and GraphicLoad has one, so the size of the single record tells which
  // of them ran.
  b.Instruction(b.Command("KeyWait"), {});
  b.Instruction(b.Command("GraphicLoad"), {b.IntegerLiteral(1)});
  context().interrupt_block_running = 1;
  Execute(b);
  ASSERT_EQ(ScriptTestKit::records.size(), 1u);
  EXPECT_EQ(ScriptTestKit::records[0].size(), 1u);
}

// Moves every string's output position on by the step and counts the calls.
int text_output_calls = 0;
int text_output_step = 1;
// Needs a current frame, as it writes to the frame's positions without a check. It returns null,
// so the repeated calls give no result.
std::unique_ptr<ScriptValue> TextOutputStandIn(ScriptContext& context, ScriptArguments arguments) {
  ++text_output_calls;
  for (int32_t& position : context.current_frame->output_positions) position += text_output_step;
  (void)arguments;
  return nullptr;
}

TEST_F(ExecutorTest, TextOutputRepeatsUntilEveryStringIsOut) {
  CommandHandlerOverride str_out("StrOut", TextOutputStandIn);
  struct Case {
    const char* label;
    std::vector<const char*> texts;  // null: a layer number
    int step;
    int calls;
  };
  // The longest text that counts decides the number of calls: "ab" and "abcd" at step 1 take 4.
  // With step 2 the position for "abc" goes 0, 2, 4 and is past the length of 3 after 2 calls.
  // Without arguments the command still runs once.
  const Case cases[] = {
      {"one text", {"abc"}, 1, 3},
      {"two pairs", {nullptr, "ab", nullptr, "abcd"}, 1, 4},
      {"odd count ignores the last", {nullptr, "ab", "zzzzzz"}, 1, 2},
      {"positions past the end", {"abc"}, 2, 2},
      {"no arguments", {}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    text_output_calls = 0;
    text_output_step = c.step;
    TnsBuilder b;
    std::vector<uint32_t> arguments;
    for (const char* text : c.texts) {
      arguments.push_back(text != nullptr ? b.StringLiteral(text) : b.IntegerLiteral(10));
    }
    b.CodeWord(b.Command("StrOut"));
    b.CodeWord(static_cast<uint32_t>(arguments.size()));
    for (uint32_t argument : arguments) b.CodeWord(argument);
    ScriptFrame& frame = Execute(b);
    EXPECT_EQ(text_output_calls, c.calls);
    // The positions must be back at 0 once the command is done, or the next text output in this
    // frame would start in the middle of its text.
    for (int32_t position : frame.output_positions) EXPECT_EQ(position, 0);
    ScriptContextFramesClear(context());
  }
}

TEST_F(ExecutorTest, ElseSkipsItsBlockOnlyThroughAResolvedBrace) {
  for (bool resolved : {true, false}) {
    SCOPED_TRACE(resolved);
    ScriptTestKit::records.clear();
    TnsBuilder b;
    b.Statement(b.Word("else"));
    const uint32_t open = b.Word("{");
    b.Statement(open);
    b.Instruction(b.Command("StringLength"), {});
    // Set only after the block's body is written, because Here() then gives the position just past
    // it, where the closing brace follows. -1 stands for a brace that was never resolved.
    b.SlotSet(open, resolved ? b.Here() : -1);
    b.Statement(b.Word("}"));
    Execute(b);
    // An unresolved brace enters the block; it must not restart the script at 0.
    EXPECT_EQ(ScriptTestKit::records.size(), resolved ? 0u : 1u);
    ScriptContextFramesClear(context());
  }
}

TEST_F(ExecutorTest, IfAndCaseSkipOnlyThroughAResolvedBrace) {
  for (const char* command : {"If", "Case"}) {
    for (bool resolved : {true, false}) {
      SCOPED_TRACE(std::string(command) + (resolved ? " resolved" : " unresolved"));
      ScriptTestKit::records.clear();
      TnsBuilder b;
      // The 0 makes both commands want to skip the block, so only the brace's slot decides whether
      // its body runs.
      b.Instruction(b.Command(command), {b.IntegerLiteral(0)});
      const uint32_t open = b.Word("{");
      b.Statement(open);
      b.Instruction(b.Command("StringLength"), {});
      b.SlotSet(open, resolved ? b.Here() : -1);
      b.Statement(b.Word("}"));
      // Tells a skipped block from a script that stopped: resolved gives 1 record from here,
      // unresolved gives 2, one from the block and one from here.
      b.Instruction(b.Command("StringLength"), {});
      Execute(b);
      // An unresolved brace enters the block and the script goes on after it.
      EXPECT_EQ(ScriptTestKit::records.size(), resolved ? 1u : 2u);
      ScriptContextFramesClear(context());
    }
  }
}

TEST_F(ExecutorTest, FreshInputCancelsReadingModes) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  TnsBuilder b;
  b.Instruction(b.Command("StringLength"), {});
  // Each run uses a new frame with one harmless instruction, so that only the pending input can
  // change the modes.
  auto run = [&] {
    kit.Push(b);
    ScriptExecute(context());
    ScriptContextFramesClear(context());
  };
  auto modes_on = [&] {
    environment.auto_mode = 1;
    environment.read_skip_mode = 1;
    environment.skip_mode = 1;
  };

  // A left click cancels only the modes whose cancel-on-click flag is set, and stays pending.
  modes_on();
  environment.cancel_on_click_auto = 0;
  environment.cancel_on_click_read_skip = 1;
  environment.cancel_on_click_skip = 0;
  // A click is fresh while count differs from last_seen, so raising count alone imitates one.
  ++window.left_button.count;
  run();
  EXPECT_EQ(environment.auto_mode, 1);
  EXPECT_EQ(environment.read_skip_mode, 0);
  EXPECT_EQ(environment.skip_mode, 1);
  EXPECT_NE(window.left_button.count, window.left_button.last_seen);
  // Marks the left click as seen; otherwise it would still be fresh in the next run and mix with
  // the right click.
  window.left_button.last_seen = window.left_button.count.load();

  // A right click turns all three off and is taken note of.
  modes_on();
  ++window.right_button.count;
  run();
  // The cancel-on-click flags for auto and skip are still 0, so the right click turns those modes
  // off regardless of them.
  EXPECT_EQ(environment.auto_mode, 0);
  EXPECT_EQ(environment.read_skip_mode, 0);
  EXPECT_EQ(environment.skip_mode, 0);
  EXPECT_EQ(window.right_button.count, window.right_button.last_seen);
  environment.cancel_on_click_read_skip = 0;
}

// Pushes a frame running the script registered under the text argument's name.
std::map<std::string, TnsBuilder> scripts;
// The pushed frame runs before its caller goes on. The name must be registered first, since at()
// throws on an unknown one.
std::unique_ptr<ScriptValue> PushStandIn(ScriptContext& context, ScriptArguments arguments) {
  ScriptFrame* frame = ScriptFramePush(context);
  frame->script = scripts.at(arguments[0].TextGet()).Script();
  return nullptr;
}

// Sets a request flag: 1 load, 2 restart, 3 quit.
std::unique_ptr<ScriptValue> RequestStandIn(ScriptContext&, ScriptArguments arguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  switch (arguments[0].IntegerGet()) {
    case 1:
      // Has to match the slot that RunLoopEndsOnRequests writes before it runs the load case.
      environment.load_slot = 3;
      environment.load_request = 1;
      break;
    case 2:
      environment.restart_request = 1;
      break;
    default:
      environment.quit_request = 1;
  }
  return nullptr;
}

TEST_F(ExecutorTest, RunLoopReturnsToTheCallersCallerAfterATrailingCall) {
  CommandHandlerOverride push("ScriptCall", PushStandIn);
  // References into a std::map stay valid when more entries are added, so inner and middle can be
  // held side by side.
  TnsBuilder& inner = scripts["inner"];
  inner.Instruction(inner.Command("StringLength"), {inner.StringLiteral("inner")});
  TnsBuilder& middle = scripts["middle"];
  // The call is the last instruction of middle, so when inner ends middle has nothing left to run
  // and control must pass on to bottom.
  middle.Instruction(middle.Command("ScriptCall"), {middle.StringLiteral("inner")});
  TnsBuilder bottom;
  bottom.Instruction(bottom.Command("ScriptCall"), {bottom.StringLiteral("middle")});
  bottom.Instruction(bottom.Command("StringLength"), {bottom.StringLiteral("bottom")});
  kit.Push(bottom);
  EXPECT_TRUE(ScriptFrameListRun(context()));
  ASSERT_EQ(ScriptTestKit::records.size(), 2u);
  EXPECT_EQ(ScriptTestKit::records[0][0].text, "inner");
  EXPECT_EQ(ScriptTestKit::records[1][0].text, "bottom");
  EXPECT_EQ(context().current_frame, nullptr);
  EXPECT_EQ(context().first_frame, nullptr);
  // The map is global, so its entries would otherwise stay registered for later tests.
  scripts.clear();
}

TEST_F(ExecutorTest, RunLoopEndsOnRequests) {
  CommandHandlerOverride request("Random", RequestStandIn);
  SystemEnvironment& environment = SystemEnvironmentGet();
  // The slot the load asks for: a save of a game without frames or sounds.
  TempGameFolder folder;
  ScriptContext saved;
  ASSERT_TRUE(SaveDataSlotWrite(3, saved));
  struct Case {
    int32_t request;
    bool result;
  };
  // The loop returns true after a load or a restart and false after a quit.
  for (const Case& c : {Case{1, true}, Case{2, true}, Case{3, false}}) {
    SCOPED_TRACE(c.request);
    ScriptTestKit::records.clear();
    // Neither this lower frame nor the rest of the upper one may run after the request; either
    // would leave a record.
    TnsBuilder below;
    below.Instruction(below.Command("StringLength"), {});
    TnsBuilder b;
    b.Instruction(b.Command("Random"), {b.IntegerLiteral(c.request)});
    b.Instruction(b.Command("StringLength"), {});
    kit.Push(below);
    kit.Push(b);
    // Made anew for every case, because a load or a restart empties the sound manager.
    context().sound_manager.SoundCreate(4);
    context().sound_manager.SoundCreate(2);
    EXPECT_EQ(ScriptFrameListRun(context()), c.result);
    // A restart fades out and deletes every sound; the load brings back none.
    EXPECT_EQ(context().sound_manager.Sounds().empty(), c.request != 3);
    // The quit case keeps its two sounds, so they are removed here before the next use of the
    // manager.
    context().sound_manager.Clear();
    EXPECT_TRUE(ScriptTestKit::records.empty());
    // A load and a restart remove every frame; the load request is carried out and cleared.
    if (c.request != 3) {
      EXPECT_EQ(context().current_frame, nullptr);
    }
    EXPECT_EQ(environment.load_request, 0);
    ScriptContextFramesClear(context());
    // Only these two are reset by hand; load_request was just checked to be 0.
    environment.restart_request = 0;
    environment.quit_request = 0;
  }
}

}  // namespace
}  // namespace tarn
