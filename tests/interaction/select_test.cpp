// Choices run by scripts on a game thread while this thread, the UI thread, feeds the game window
// real events; and the block lines read one at a time.

#include "interaction/select_execute.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/render_lock.h"
#include "interaction/choice_items.h"
#include "interaction/game_window_menus.h"
#include "interaction/input_area.h"
#include "platform/sync.h"
#include "platform/win_constants.h"
#include "platform/window_system.h"
#include "savedata/read_text_store.h"
#include "script/script_frame.h"
#include "shell/system_environment.h"
#include "support/area_kit.h"
#include "support/message_box_capture.h"
#include "support/saved_slot.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// The text window of the text kit is at (24, 382) with its text area from (10, 5): items of a
// Select stand 30 pixels apart, item i's row at screen y 387 + 30 i.
constexpr const char* kPosition = "SelectPosition(10, 0, 0, 0, 30)\n";

// Runs scripts on a game thread through the area kit while the test body pumps the window. A test
// starts a script, waits until the choice listens, sends its events, and calls Finish before it
// reads a flag.
class SelectTest : public testing::Test {
 protected:
  // A test that failed midway ends the script before the text kit goes.
  void TearDown() override {
    // Raised first so that a choice still waiting for a click gives up; Finish then has a script
    // that can end.
    SystemEnvironmentGet().quit_request = 1;
    area.Finish();
  }
  // The appended line sets Flag[0] after the script's own last line, so a test that starts a
  // second script puts flags[0] back to 0 first.
  void Start(const std::string& script) {
    ASSERT_TRUE(text.Load(std::string(kPosition) + script + "\nFlag[0] = 1"));
    started = TickCountGet();
    area.Start([this] { text.Run(); });
  }
  // Events sent before the choice has registered its waiter would not reach it, so tests call this
  // before the first click or key.
  void Listening() { ASSERT_TRUE(area.WaiterRegistered()); }
  bool StillWaitingAfter(int ms) {
    area.PumpUntil([] { return false; }, ms);
    return area.Running();
  }
  // Only once the game thread's work has ended.
  int32_t Flag(int i) { return text.context->flags[size_t(i)]; }

  // The game folder: choices write their saves into it.
  TempGameFolder folder;
  AreaKit area;
  TextWindowKit text;
  SystemEnvironment& environment = SystemEnvironmentGet();
  uint32_t started = 0;
};

constexpr const char* kTwoItems =
    "Select() {\n"
    "  Case(\"one\") {\n    Flag[1] = 1\n  }\n"
    "  Case(\"two\") {\n    Flag[1] = 2\n  }\n"
    "}\n"
    "Flag[2] = 3";

TEST_F(SelectTest, ClickingTheSecondItemRunsItsBlockThenWhatFollowsTheChoice) {
  Start(kTwoItems);
  Listening();
  area.Click(100, 200);  // beside the items: the catch area
  EXPECT_TRUE(StillWaitingAfter(200));
  // Item 1's row starts at 387 + 30 = 417, so 425 is 8 pixels into it.
  area.Click(100, 425);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(1), 2);
  EXPECT_EQ(Flag(2), 3);
  RecursiveLockGuard guard(RenderLockGet());
  EXPECT_TRUE(text.Glyphs().empty());  // the item texts are gone
}

TEST_F(SelectTest, ATimeOutPassesTheBlockWithNothingChosen) {
  // The 8 characters replaced are exactly "Select()", which gives the same choice a limit of 600
  // ms.
  Start(std::string(kTwoItems).replace(0, 8, "Select(600)"));
  ASSERT_TRUE(area.Finish());
  EXPECT_GE(TickCountGet() - started, 600u);
  EXPECT_EQ(Flag(1), 0);
  EXPECT_EQ(Flag(2), 3);
}

TEST_F(SelectTest, MouseSelectStartsOnTheGivenItemAndTheSkipAreaKeepsTheChoiceOpen) {
  // The skip rectangle counts from the text window at (24, 382): 476 to 515 across and -42 to -23
  // down become 500 to 539 and 340 to 359 on the screen, so a click at (500, 350) falls inside it.
  Start(
      "AreaSetSkip(10, 476, -42, 515, -23)\n"
      "MouseSelect() {\n"
      "  MouseCase(0, 0, 50, 50) {\n    Flag[1] = 1\n  }\n"
      "  MouseCase(100, 0, 150, 50) {\n    Flag[1] = 2\n  }\n"
      "}");
  Listening();
  area.Click(500, 350);  // the Skip area (not offered: MouseSelect's mask is 0)
  EXPECT_TRUE(StillWaitingAfter(100));
  EXPECT_EQ(environment.skip_mode, 0);
  area.Click(120, 20);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(1), 2);

  text.context->flags[0] = 0;
  Start(
      "AreaSetSkip(10, 476, -42, 515, -23)\n"
      "Select() {\n  Case(\"one\") {\n    Flag[1] = 1\n  }\n}");
  Listening();
  area.Click(500, 350);
  EXPECT_TRUE(StillWaitingAfter(200));
  EXPECT_EQ(environment.skip_mode, 1);
  area.Click(100, 395);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(1), 1);

  text.context->flags[0] = 0;
  // The 2 picks the second case, counting from one, so Return alone chooses it without the mouse.
  // Storing 11 and 12 keeps the result apart from the 1 and 2 that the earlier scripts stored in
  // Flag[1].
  Start(
      "MouseSelect(0, 2) {\n"
      "  MouseCase(0, 0, 50, 50) {\n    Flag[1] = 11\n  }\n"
      "  MouseCase(100, 0, 150, 50) {\n    Flag[1] = 12\n  }\n"
      "}");
  Listening();
  area.Key("Return");
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(1), 12);
}

TEST_F(SelectTest, InterruptBlocksRunOnTheirTimersAndPassOverWaitingCommands) {
  // KeyWait would hold the game thread for a key nobody presses if the interrupt block did not
  // pass over it. The sin call hands the count to AreaKit::Mark, since the flags may not be read
  // while the script runs.
  Start(
      "Select() {\n"
      "  Case(\"one\") {\n    Flag[1] = 1\n  }\n"
      "  TimeInterrupt(200) {\n    Flag[3] = Flag[3] + 1\n    KeyWait()\n  }\n"
      "  IntervalInterrupt(150) {\n    Flag[4] = Flag[4] + 1\n    sin(4, Flag[4])\n  }\n"
      "}");
  Listening();
  // Three intervals of 150 ms take about 450 ms, so the single 200 ms timer has had its turn as
  // well by then.
  ASSERT_TRUE(area.PumpUntil([&] { return AreaKit::Mark(4) >= 3; }, 10000));
  EXPECT_TRUE(area.Running());
  area.Click(100, 395);
  ASSERT_TRUE(area.Finish());
  EXPECT_GE(Flag(4), 3);
  EXPECT_EQ(Flag(1), 1);
  EXPECT_EQ(Flag(3), 1);
}

TEST_F(SelectTest, ASelectIdRecordsTheChoiceAndTheNextRunShowsItAsChosenBefore) {
  constexpr int32_t kId = 913;
  // One letter per item means one glyph per look, so the colours can be compared item by item. Of
  // the four SelectMode colours, the second is the normal one and the fourth the normal one of an
  // item chosen before.
  const std::string choice =
      "SelectMode(0, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF)\n"
      "SelectID(913)\n"
      "Select() {\n"
      "  Case(\"a\") {\n  }\n  Case(\"b\") {\n  }\n  Case(\"c\") {\n  }\n  Case(\"d\") {\n  }\n"
      "}";
  Start(choice);
  Listening();
  area.Click(100, 455);  // the third item
  ASSERT_TRUE(area.Finish());
  // One name leads to two blocks told apart by size: a 4-byte header holding the length of the
  // flags, and the flags themselves. Four items give a length of 5, and the third item sets the
  // byte at index 2.
  const uint8_t* header = ReadTextStoreBlockGet(".SELECT:913", 4);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header[0], 5);
  const uint8_t* flags = ReadTextStoreBlockGet(".SELECT:913", 5);
  EXPECT_EQ(std::vector<uint8_t>(flags, flags + 5), (std::vector<uint8_t>{0, 0, 1, 0, 0}));
  EXPECT_TRUE(SelectChoiceAlreadyCheck(kId, 2));
  EXPECT_FALSE(SelectChoiceAlreadyCheck(kId, 1));

  text.context->flags[0] = 0;
  area.Move(100, 100);  // off the items, so that none starts hovered
  Start(choice);
  Listening();
  {
    RecursiveLockGuard guard(RenderLockGet());
    std::vector<uint32_t> shown;
    for (const Sprite* glyph : text.Glyphs()) {
      // Each item has a normal and a hover glyph, eight in all; with the mouse away only the four
      // normal ones are visible.
      if (glyph->visible != 0) shown.push_back(glyph->colour);
    }
    // Normal colours: the already-chosen one for the third item only.
    EXPECT_EQ(shown, (std::vector<uint32_t>{0x00FF00, 0x00FF00, 0x00FFFF, 0x00FF00}));
  }
  area.Click(100, 395);
  ASSERT_TRUE(area.Finish());
}

// A damaged record naming a huge flags block counts as none and the next set starts afresh.
TEST(SelectRecordTest, AnImpossibleHeaderSizeCountsAsNoRecord) {
  uint8_t* header = ReadTextStoreBlockGet(".SELECT:914", 4);
  header[0] = 0xFF;
  header[1] = 0xFF;
  header[2] = 0xFF;
  // With the low byte first the length reads 0x7FFFFFFF, the largest positive 32-bit number.
  header[3] = 0x7F;
  EXPECT_FALSE(SelectChoiceAlreadyCheck(914, 1));
  SelectChoiceAlreadySet(914, 3, 1, 1);
  EXPECT_EQ(header[0], 5);
  EXPECT_EQ(header[3], 0);
  EXPECT_TRUE(SelectChoiceAlreadyCheck(914, 1));
}

// Block lines one at a time, with integer and text arguments as the scan resolves them.
class ChoiceItemTest : public testing::Test {
 protected:
  // Integer arguments point at their numbers, so these live in the cells member, which is filled
  // before an address is taken and stays put until the next call. A text argument takes the place
  // of the integer at text_at, so the list needs a filler there: {0} with "text" at 0 passes the
  // text alone.
  void Line(const char* name, std::vector<int32_t> integers, const char* text_argument = nullptr,
            size_t text_at = 0) {
    cells = std::move(integers);
    std::vector<ScriptArgument> arguments;
    for (size_t i = 0; i < cells.size(); ++i) {
      arguments.push_back(
          text_argument != nullptr && i == text_at
              ? ScriptArgument::Text(ScriptTokenKind::StringLiteral, text_argument)
              : ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &cells[i]));
    }
    ChoiceItemAdd(build, name, 0, arguments);
  }

  TextWindowKit text;
  // Pushed by a member initialiser because build, declared further down, dereferences
  // current_frame when it is made.
  ScriptFrame* frame = ScriptFramePush(*text.context);
  InputAreaList list{GameWindowGet()};
  ChoiceBuild build{*text.context, *text.context->current_frame, list};
  std::vector<int32_t> cells;
};

TEST_F(ChoiceItemTest, EachLineTakesAnIdOrNotAndMakesItsArea) {
  struct Expect {
    const char* name;
    std::vector<int32_t> arguments;
    // Independent of the area: interrupts and AlreadyIndicatePreceding use up an id without making
    // one, while a refused line uses none.
    int32_t ids_taken = 0;
    int32_t type = -1;  // -1: no area
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t disabled = 0, button_kind = 0, mouse_over = 0, not_choosable = 0, held = 0;
  };
  // The last argument of the long rows is a set of bits: 32 gives held, 64 gives mouse_over, and
  // 68 = 64 + 4 adds not_choosable. In MouseCase2 a number stands before the rectangle, and its 0
  // makes the area disabled. Without a rectangle the button area spans the whole int32 range.
  const Expect cases[] = {
      {"Case2", {0, 0}, 0, -1},
      {"MouseKeyCase", {7}, 0, -1},
      {"MouseKeyCase", {2}, 1, kInputAreaButton, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 2},
      {"MouseKeyCase",
       {1, 5, 6, 7, 8, -1, -1, 0, 0, 0, 0, 0, 0, 32},
       1,
       kInputAreaButton,
       5,
       6,
       7,
       8,
       0,
       1,
       0,
       0,
       1},
      {"MouseCase",
       {1, 2, 3, 4, -1, -1, 0, 0, -1, -1, -1, -1, 64},
       1,
       kInputAreaRect,
       1,
       2,
       3,
       4,
       0,
       0,
       1},
      {"MouseCase",
       {1, 2, 3, 4, -1, -1, 0, 0, -1, -1, -1, -1, 68},
       1,
       kInputAreaRect,
       1,
       2,
       3,
       4,
       0,
       0,
       1,
       1},
      {"MouseCase2", {0, 1, 2, 3, 4}, 1, kInputAreaRect, 1, 2, 3, 4, 1},
      {"IndicateCase", {1, 2, 3, 4}, 1, kInputAreaIndicator, 1, 2, 3, 4, 1},
      {"IndicateUsualCase",
       {},
       1,
       kInputAreaIndicator,
       INT32_MIN,
       INT32_MIN,
       INT32_MAX,
       INT32_MAX,
       1},
      {"KeyTableCase", {}, 0, -1},
      {"KeyTableCase", {65, 66, 67}, 1, kInputAreaKeySequence},
      {"KeyOverNext", {}, 1, kInputAreaRect},
      {"TimeInterrupt", {800}, 1, -1},
      {"AlreadyIndicatePreceding", {}, 1, -1},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.name + std::string(" with ") + std::to_string(c.arguments.size()));
    InputAreaListFree(list);
    build.counter = 5;
    Line(c.name, c.arguments);
    EXPECT_EQ(build.counter, 5 + c.ids_taken);
    InputArea* area = InputAreaFind(list, 5);
    ASSERT_EQ(area != nullptr, c.type >= 0);
    if (area == nullptr) continue;
    EXPECT_EQ(area->type, c.type);
    if (c.type != kInputAreaKeySequence) {
      EXPECT_EQ(area->left, c.left);
      EXPECT_EQ(area->top, c.top);
      EXPECT_EQ(area->right, c.right);
      EXPECT_EQ(area->bottom, c.bottom);
    }
    EXPECT_EQ(area->disabled, c.disabled);
    EXPECT_EQ(area->button_kind, c.button_kind);
    EXPECT_EQ(area->mouse_over, c.mouse_over);
    EXPECT_EQ(area->not_choosable, c.not_choosable);
    EXPECT_EQ(area->held, c.held);
  }
  // A timer per interrupt, at least 1 ms apart for an interval.
  build.timers.clear();
  Line("IntervalInterrupt", {0});
  ASSERT_EQ(build.timers.size(), 1u);
  EXPECT_EQ(build.timers[0].period, 1);
}

TEST_F(ChoiceItemTest, ACaseWithoutAChoiceLayerGetsTheWindowWideRectangleAndNoSprite) {
  build.choice_layer = nullptr;
  Line("Case", {0}, "text", 0);
  const InputArea* area = InputAreaFind(list, 0);
  ASSERT_NE(area, nullptr);
  // y pitch 30 at start-up: from 15 above the first row to 45 below it, the window's width.
  EXPECT_EQ(area->left, 0);
  EXPECT_EQ(area->top, -15);
  EXPECT_EQ(area->right, GameWindowGet().width);
  EXPECT_EQ(area->bottom, 45);
  EXPECT_EQ(area->normal_sprite, nullptr);
  EXPECT_TRUE(build.sprites.empty());
}

TEST_F(ChoiceItemTest, ShortLinesAndMissingLayersShowTheirBoxes) {
  MessageBoxCapture boxes;
  // Each of the three lines shows one box and still takes its id; ids 1 and 2 appear as SelectLine
  // 2 and 3 in the later boxes.
  Line("MouseCase", {1, 2});
  Line("MouseCase", {0, 0, 9, 9, 77, 20, 0, 0, 0, 1});
  Line("AlreadyIndicatePreceding", {10, 78, 0, 1});
  ASSERT_EQ(boxes.Boxes().size(), 3u);
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Command parameter counts no support\n\nCommand         :MouseCase()\n"
            "parameter counts:2");
  EXPECT_EQ(boxes.Boxes()[1].caption, "Graphic Layer Error");
  EXPECT_EQ(boxes.Boxes()[1].text,
            "Display Graphic Layer Not Found\n\nCommand[MouseCase]\nScripte[]\n\n"
            "GraphicLayerNumber[77]\nSelectLine[2]");
  EXPECT_EQ(boxes.Boxes()[2].text,
            "Sprite Base Graphic Layer Not Found\n\nCommand[AlreadyIndicatePreceding]\n"
            "Scripte[]\n\nGraphicLayerNumber[78]\nSelectLine[3]");
  // The short line keeps its id; absent integers read 0.
  EXPECT_EQ(build.counter, 3);
  ASSERT_NE(InputAreaFind(list, 0), nullptr);
  EXPECT_EQ(InputAreaFind(list, 0)->right, 0);
}

TEST_F(SelectTest, ARightClickRunsTheSubMenuAndTheChoiceIsBuiltAgainAfterIt) {
  folder.Write("menu.txt", std::string_view("Flag[7] = Flag[7] + 1\nsin(7, Flag[7])\n"));
  Start(
      "SubMenuScript(\"menu.txt\")\nSubMenuEnableMode(1)\n"
      "Select() {\n  Case(\"one\") {\n    Flag[1] = 1\n  }\n}");
  Listening();
  area.Click(320, 240, 3);
  ASSERT_TRUE(area.PumpUntil([&] { return AreaKit::Mark(7) == 1; }));
  Listening();  // the choice again, once the menu returned
  ASSERT_TRUE(area.PumpUntil([&] {
    RecursiveLockGuard guard(RenderLockGet());
    return text.Glyphs().size() == 2;  // its item drawn anew, normal and hover
  }));
  area.Click(100, 395);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(1), 1);
  EXPECT_EQ(Flag(7), 1);
}

// The state of a running choice is the choice's own: the menu keeps the select-point save,
// written before the block's lines ran, titled with the window's caption.
TEST_F(SelectTest, AMenuSaveDuringAChoiceCopiesTheSelectPointSave) {
  environment.save_enabled = 1;
  area.window.context = text.context.get();
  area.window.TitleSet("Scene 3");
  Start(
      "Select() {\n"
      "  Flag[5] = 7\n"
      "  Case(\"one\") {\n    Flag[1] = 1\n  }\n"
      "}");
  Listening();
  EXPECT_GT(text.context->standing_still.load(), 0);
  {
    MessageBoxCapture boxes("ok");
    // The send returns only after the command is handled, so the box has been answered and slot 2
    // written by the next line.
    MessageSend(area.window.handle, WM_COMMAND, kMenuSaveSlotFirst + 2, 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
  }
  // Slot 0 holds the select-point save and slot 2 its copy. Both read 0 although the block has
  // already set the live flag to 7, which shows that the save was not taken afresh.
  EXPECT_EQ(SavedFlag(0, 5), 0);
  EXPECT_EQ(SavedFlag(2, 5), 0);
  const std::unique_ptr<SaveFile> saved = SaveDataSlotParse(2);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->comment1, "Scene 3");
  area.Click(100, 395);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(5), 7);
  EXPECT_EQ(Flag(1), 1);
}

TEST_F(SelectTest, AssignmentLinesRunWhileTheBlockIsRead) {
  MessageBoxCapture boxes;
  // The text assigned to Flag[6] costs one box and leaves the flag at 0, and reading goes on to
  // the Case line. Its block copies Flag[5] to Flag[1], so a 7 there shows that the assignment ran
  // before the block was chosen.
  Start(
      "Select() {\n"
      "  Flag[5] = 7\n"
      "  Flag[6] = \"x\"\n"
      "  Case(\"one\") {\n    Flag[1] = Flag[5]\n  }\n"
      "}");
  Listening();
  area.Click(100, 395);
  ASSERT_TRUE(area.Finish());
  EXPECT_EQ(Flag(5), 7);
  EXPECT_EQ(Flag(1), 7);
  EXPECT_EQ(Flag(6), 0);
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "Select Error");
  EXPECT_EQ(boxes.Boxes()[0].text, "Select Calculate To String");
}

}  // namespace
}  // namespace tarn
