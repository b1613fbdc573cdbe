// System areas, script areas, key lists and the reading-mode commands, run as script lines.

#include "commands/system_area_commands.h"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

#include "interaction/area_params.h"
#include "interaction/reading_mode.h"
#include "script/area_record.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "support/message_box_capture.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Flag 0 is seeded with -7 before the run, so a line that never assigns it shows up as -7 instead
// of passing for a 0 or 1 left by an earlier call. The kit's context is kept between calls, so one
// line sees what the previous one set.
int32_t FlagAfter(TextWindowKit& kit, const std::string& line) {
  kit.context->flags[0] = -7;
  EXPECT_TRUE(kit.LoadAndRun(line));
  return kit.context->flags[0];
}

// "Name(first, first + 1, ...)" with n arguments.
std::string Call(const std::string& name, int n, int first = 100) {
  // The separator goes before each argument but the first, so Call("AreaSetSkip", 0) would give
  // "AreaSetSkip()" and Call("SystemKeySetSkip", 20, 1) gives the numbers 1 to 20.
  std::string line = name + "(";
  for (int i = 0; i < n; ++i) line += (i ? ", " : "") + std::to_string(first + i);
  return line + ")";
}

// Gives the first node with the id, or null. The pointer refers into the context's own list, so it
// must not outlive the context.
const ScriptArea* NodeOf(const ScriptContext& context, int32_t id) {
  for (const ScriptArea& area : context.script_areas) {
    if (area.id == id) return &area;
  }
  return nullptr;
}

// Each row parses one argument count into a prefilled record. Whether an area is defined and
// whether a box appears are separate results: 4 arguments give a box and no area, 6 give a box but
// still an area from the first five.
TEST(SystemAreaCommandsTest, AreaParametersFillTheRecordByTheirCount) {
  struct Expect {
    int n;
    bool defined;
    bool box;
    // A 7 means the word was left as it was, -1 means it was reset but not given. The sound
    // positions depend on the count: with 14 arguments the hover sound is argument 11 (111), with
    // 15 it is argument 12 (112).
    int32_t source, third, hover_sound, disabled_sound;
  };
  // Arguments are 100, 101, ...: argument i is 100 + i.
  const Expect cases[] = {
      {0, false, false, 7, 7, 7, 7},         {1, false, true, -1, -1, -1, -1},
      {4, false, true, -1, -1, -1, -1},      {5, true, false, -1, -1, -1, -1},
      {6, true, true, -1, -1, -1, -1},       {10, true, true, -1, -1, -1, -1},
      {11, true, false, 105, 110, -1, -1},   {12, true, false, 105, 110, -1, -1},
      {13, true, true, -1, -1, -1, -1},      {14, true, false, 105, 110, 111, 113},
      {15, true, false, 105, 110, 112, 114}, {16, true, false, 105, 110, 112, 114},
      {17, true, true, -1, -1, -1, -1},      {18, true, true, -1, -1, -1, -1},
  };
  for (const Expect& c : cases) {
    SCOPED_TRACE(c.n);
    AreaRecord record;
    // The filler differs from both -1 and the arguments from 100 up, so an untouched word can be
    // told from a reset or a filled one.
    record.words.fill(7);
    std::vector<int32_t> arguments(size_t(c.n));
    std::iota(arguments.begin(), arguments.end(), 100);
    // Made anew for each row, so the box count belongs to this argument count alone.
    MessageBoxCapture boxes;
    // The result is true even for the counts that bring up a box, so a caller can't detect a bad
    // count from it.
    EXPECT_TRUE(AreaParamsParse(record, "AreaSetSkip", arguments));
    EXPECT_EQ(record.Defined(), c.defined);
    EXPECT_EQ(boxes.Boxes().size(), c.box ? 1u : 0u);
    if (c.defined) {
      EXPECT_EQ(record.words[kAreaLayer], 100);
      EXPECT_EQ(record.words[kAreaBottom], 104);
    }
    EXPECT_EQ(record.words[kAreaSourceLayer], c.source);
    EXPECT_EQ(record.words[kAreaThirdPattern], c.third);
    EXPECT_EQ(record.words[kAreaHoverSound], c.hover_sound);
    EXPECT_EQ(record.words[kAreaDisabledClickSound], c.disabled_sound);
    // Any argument at all clears the flags; an empty list leaves the old 7 in place.
    EXPECT_EQ(record.words[kAreaFlags], c.n == 0 ? 7 : 0);
  }
}

// Goes through set, check and undefine for one record, then uses other commands to show that each
// fills its own record and puts its own name in the box.
TEST(SystemAreaCommandsTest, TheAreaSetCommandsDefineTheirRecordsAndNameThemselvesInTheBox) {
  TextWindowKit kit;
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AreaSetSkipCheck()"), 0);
  ASSERT_TRUE(kit.LoadAndRun("AreaSetSkip(20, 10, 10, 60, 30)"));
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AreaSetSkipCheck()"), 1);
  EXPECT_EQ(kit.context->area_records[kAreaSkip].words[kAreaRight], 60);
  // Calling without arguments is how a script removes an area; the check below drops back to 0.
  ASSERT_TRUE(kit.LoadAndRun("AreaSetSkip()"));
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AreaSetSkipCheck()"), 0);

  MessageBoxCapture boxes;
  // Eight is an unsupported count, yet arguments 0 to 4 still define the area, so the check gives
  // 1 while the source layer stays -1.
  ASSERT_TRUE(kit.LoadAndRun(Call("AreaSetAlreadySkip", 8)));
  ASSERT_EQ(boxes.Boxes().size(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].caption, "error");
  EXPECT_EQ(boxes.Boxes()[0].text,
            "Command parameter counts no support\n\nCommand         :AreaSetAlreadySkip()\n"
            "parameter counts:8");
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AreaSetAlreadySkipCheck()"), 1);
  EXPECT_EQ(kit.context->area_records[kAreaAlreadySkip].words[kAreaSourceLayer], -1);

  ASSERT_TRUE(kit.LoadAndRun(Call("AreaSetHistoryScrollBarV", 15)));
  const AreaRecord& last = kit.context->area_records[kAreaHistoryScrollBarV];
  EXPECT_EQ(last.words[kAreaHoverSound], 112);
  EXPECT_EQ(last.words[kAreaClickSound], 113);
  // Without an argument the command reports the current size, here 2; with one it returns the size
  // just given.
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AreaSetHistoryPageSize()"), 2);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AreaSetHistoryPageSize(5)"), 5);
}

TEST(SystemAreaCommandsTest, IndicatorAndScriptAreaFormsBuildOnlyFromTheArgumentsGiven) {
  struct Form {
    const char* line;
    int32_t id;
    // Three separate outcomes: a node may exist without a defined area (id 2, one coordinate
    // short), and a box may come with a usable area (id 3) or with no node at all (id 6).
    bool node;
    bool defined;
    bool box;
    int32_t normal, third, hover_sound;
  };
  const Form forms[] = {
      {"AreaSetIndicate(1, 20, 0, 0, 10, 10)", 1, true, true, false, -1, -1, -1},
      {"AreaSetIndicate(2, 20, 0, 0, 10)", 2, true, false, false, -1, -1, -1},
      {"AreaSetIndicate(3, 20, 0, 0, 10, 10, 30, 5, 5)", 3, true, true, true, -1, -1, -1},
      {"AreaSetIndicate(4, 20, 0, 0, 10, 10, 30, 5, 5, 0, 1)", 4, true, true, false, 0, -1, -1},
      {"AreaSetIndicate(5, 20, 0, 0, 10, 10, 30, 5, 5, 0, 1, 44)", 5, true, true, false, 0, -1, 44},
      {"AreaSetIndicate(6, 20, 0, 0, 10, 10, 30, 5, 5, 0, 1, 44, 45)", 6, false, false, true, 0, 0,
       0},
      {"AreaSetMouseLeftScript(7, \"menu.txt\", 20, 0, 0, 10, 10)", 7, true, true, false, -1, -1,
       -1},
      {"AreaSetMouseLeftScript(8, \"menu.txt\", 20, 0, 0, 10)", 8, true, false, false, -1, -1, -1},
      {"AreaSetMouseLeftScript(9, \"m\", 20, 0, 0, 10, 10, 30, 5, 5, 0, 1, 2)", 9, true, true,
       false, 0, 2, -1},
  };
  // One kit serves all the forms, so the nodes pile up, and the count at the end depends on it.
  TextWindowKit kit;
  for (const Form& f : forms) {
    SCOPED_TRACE(f.line);
    MessageBoxCapture boxes;
    ASSERT_TRUE(kit.LoadAndRun(f.line));
    EXPECT_EQ(boxes.Boxes().size(), f.box ? 1u : 0u);
    const ScriptArea* node = NodeOf(*kit.context, f.id);
    ASSERT_EQ(node != nullptr, f.node);
    if (node == nullptr) continue;
    EXPECT_EQ(node->record.Defined(), f.defined);
    if (!f.defined) continue;
    EXPECT_EQ(node->record.words[kAreaNormalPattern], f.normal);
    EXPECT_EQ(node->record.words[kAreaThirdPattern], f.third);
    EXPECT_EQ(node->record.words[kAreaHoverSound], f.hover_sound);
  }
  EXPECT_EQ(NodeOf(*kit.context, 1)->script_name, std::string());
  EXPECT_EQ(NodeOf(*kit.context, 7)->script_name, std::string("menu.txt"));

  // A node is found again by its id; the history form marks it for the viewer only.
  ASSERT_TRUE(kit.LoadAndRun("AreaSetHistoryIndicate(1, 20, 0, 0, 30, 30)"));
  EXPECT_TRUE(NodeOf(*kit.context, 1)->record.HistoryOnly());
  // The right edge went from 10 to 30 in the node of the first form, so the id was reused.
  EXPECT_EQ(NodeOf(*kit.context, 1)->record.words[kAreaRight], 30);
  ASSERT_TRUE(kit.LoadAndRun("AreaSetMouseAreaScript(7, \"menu.txt\", 20, 0, 0, 10, 10)"));
  EXPECT_EQ(NodeOf(*kit.context, 7)->mouse_over, 1);
  // Nine forms ran and id 6 built nothing, which leaves eight; the two later commands reused ids 1
  // and 7 and added none.
  EXPECT_EQ(kit.context->script_areas.size(), 8u);
}

TEST(SystemAreaCommandsTest, KeyCommandsSetTheirListsAndScriptKeys) {
  TextWindowKit kit;
  SystemEnvironment& environment = SystemEnvironmentGet();
  // The 0 is dropped, so three arguments give two keys.
  ASSERT_TRUE(kit.LoadAndRun("SystemKeySetDecide(13, 0, 32)"));
  EXPECT_EQ(environment.DecideKeys.count, 2);
  EXPECT_TRUE(KeyListContains(environment.DecideKeys, 32));
  ASSERT_TRUE(kit.LoadAndRun("SystemKeySetSkip()"));  // nothing
  EXPECT_EQ(environment.SkipKeys.count, 0);
  // Twenty nonzero keys are given and 16 are kept; the surplus is cut off without failing the run.
  ASSERT_TRUE(kit.LoadAndRun(Call("SystemKeySetSkip", 20, 1)));
  EXPECT_EQ(environment.SkipKeys.count, 16);

  ASSERT_TRUE(kit.LoadAndRun("AreaSetKeyInScript(3, \"k.txt\", 1, 2, 65, 66)"));
  const ScriptArea* node = NodeOf(*kit.context, 3);
  ASSERT_NE(node, nullptr);
  // A node made for keys has no area, so code that walks the nodes must not take a defined record
  // for granted.
  EXPECT_FALSE(node->record.Defined());
  EXPECT_EQ(node->keys.count, 2);
  EXPECT_EQ(node->keys.keys[1], 66u);
  EXPECT_EQ(node->script_name, std::string("k.txt"));
  ASSERT_TRUE(kit.LoadAndRun("KeySetScript(3, \"k.txt\", 1, 2, 0)"));
  // The pointer from before this run is read again, which relies on the same id being updated in
  // place. The two old keys are replaced, not added to.
  EXPECT_EQ(node->keys.count, 1);
  EXPECT_FALSE(KeyListContains(node->keys, 0));
}

TEST(SystemAreaCommandsTest, ModeCommandsSwitchTheModesAndConsumePendingInput) {
  TextWindowKit kit;
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  // The window is shared by the whole process, so input left pending elsewhere would otherwise
  // reach this test.
  PendingInputConsume(window);
  // The three modes can be on together; setting one doesn't switch off the others.
  ASSERT_TRUE(kit.LoadAndRun("SkipModeSet()\nAlreadySkipModeSet()\nAutoModeSet()"));
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = SkipModeCheck()"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AutoModeCheck()"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AlreadySkipModeCheck()"), 1);

  window.left_button.ButtonDown();
  window.left_button.Up();
  // One call with 0 ends both kinds of skipping and also uses up the pending click, so that click
  // can't act on whatever comes next.
  ASSERT_TRUE(kit.LoadAndRun("ScriptSkipMode(0)"));
  EXPECT_EQ(environment.skip_mode, 0);
  EXPECT_EQ(environment.read_skip_mode, 0);
  EXPECT_FALSE(window.left_button.Fresh());
  ASSERT_TRUE(kit.LoadAndRun("AutoModeSet()\nScriptSkipReset()"));
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AutoModeCheck()"), 0);

  EXPECT_EQ(FlagAfter(kit, "Flag[0] = SkipModeCancelLKey()"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = SkipModeCancelLKey(0)"), 0);
  // Any nonzero argument is stored as 1, as with the 5 here and the 3 below.
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AutoModeCancelLKey(5)"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = DefaultKeyinSoundStopSet(3)"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = DefaultKeyinSoundStopGet()"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = AlreadyNoWaitModeSet(1)"), 1);
  ASSERT_TRUE(kit.LoadAndRun("SaveEnableMode(1)\nLoadEnableMode(2)"));
  EXPECT_EQ(environment.save_enabled, 1);
  // Unlike the switches above, a 2 does not count as on here.
  EXPECT_EQ(environment.load_enabled, 0);
}

TEST(SystemAreaCommandsTest, WaitSkipCheckSkipsOnEveryConditionUnderPoliciesOneAndTwoOnly) {
  struct Condition {
    const char* name;
    // A plain function pointer, so the lambdas can't capture; they reach their state through the
    // context or the global getters.
    void (*make)(ScriptContext&);
  };
  const Condition conditions[] = {
      {"skip mode", [](ScriptContext&) { SystemEnvironmentGet().skip_mode = 1; }},
      {"read skip on read text",
       [](ScriptContext& c) {
         SystemEnvironmentGet().read_skip_mode = 1;
         c.read_mark = 1;
       }},
      {"pending decide key", [](ScriptContext&) { GameWindowGet().decide_key.count.fetch_add(1); }},
      {"pending left click",
       [](ScriptContext&) { GameWindowGet().left_button.count.fetch_add(1); }},
      {"right click with a sub-menu",
       [](ScriptContext& c) {
         c.sub_menu_script_name = std::string("menu.txt");
         c.current_frame->sub_menu_allowed = 1;
         GameWindowGet().right_button.count.fetch_add(1);
       }},
  };
  for (int policy = 0; policy <= 2; ++policy) {
    for (const Condition& condition : conditions) {
      SCOPED_TRACE(std::string(condition.name) + " policy " + std::to_string(policy));
      TextWindowKit kit;
      // The frame must be pushed first: the policy, and the sub-menu permission of one condition,
      // are written through current_frame.
      ASSERT_NE(ScriptFramePush(*kit.context), nullptr);
      kit.context->current_frame->wait_skip_policy = policy;
      PendingInputConsume(GameWindowGet());
      // A baseline: with nothing set up the check must be false, otherwise the true result below
      // would prove nothing.
      EXPECT_FALSE(WaitSkipCheck(*kit.context));
      condition.make(*kit.context);
      EXPECT_EQ(WaitSkipCheck(*kit.context), policy != 0);
      // Read skip needs read text; a right click needs a sub-menu script.
      kit.context->read_mark = 0;
      // Takes away the second half of the two-part conditions. Nothing here switches
      // read_skip_mode off, so the false result shows that the mode alone is not enough.
      kit.context->sub_menu_script_name.reset();
      if (condition.name == std::string("read skip on read text") ||
          condition.name == std::string("right click with a sub-menu")) {
        EXPECT_FALSE(WaitSkipCheck(*kit.context));
      }
      // The click and key counts live in the shared window and outlast the kit, so they are used
      // up before the next round.
      PendingInputConsume(GameWindowGet());
    }
  }
}

}  // namespace
}  // namespace tarn
