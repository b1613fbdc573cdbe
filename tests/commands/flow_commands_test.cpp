// Flow, timer, arithmetic and setting commands.

#include "commands/flow_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "commands/setting_commands.h"
#include "graphics/frame_clock.h"
#include "graphics/weather.h"
#include "savedata/read_text_store.h"
#include "savedata/system_data.h"
#include "shell/game_window.h"
#include "shell/random_range.h"
#include "shell/system_environment.h"
#include "support/system_data_file.h"
#include "support/tarn_process.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Runs the script and gives Flag[0] to Flag[n - 1].
std::vector<int32_t> FlagsAfter(TextWindowKit& kit, const std::string& script, size_t n) {
  // Cleared first, so that a value left by an earlier script on the same kit cannot pass for a
  // result.
  std::fill_n(kit.context->flags.begin(), n, 0);
  EXPECT_TRUE(kit.LoadAndRun(script)) << script;
  return std::vector<int32_t>(kit.context->flags.begin(), kit.context->flags.begin() + n);
}

// A line that never sets Flag[0] gives 0, because the flags are cleared before the run.
int32_t FlagAfter(TextWindowKit& kit, const std::string& line) {
  return FlagsAfter(kit, line, 1)[0];
}

// Angles are in degrees and results in thousandths. The expected values agree with adding a half
// and cutting towards zero: 500.5 becomes 500, but -499.5 becomes -499, and cos(180) gives -999.
// The tangent at 90 and -90 degrees ends at the limits of the integer.
TEST(FlowCommandsTest, Trigonometry) {
  TextWindowKit kit;
  struct Case {
    const char* line;
    int32_t result;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"Flag[0] = sin(30)", 500},
           {"Flag[0] = sin(-30)", -499},
           {"Flag[0] = cos(60)", 500},
           {"Flag[0] = cos(180)", -999},
           {"Flag[0] = tan(45)", 1000},
           {"Flag[0] = tan(90)", INT_MAX},
           {"Flag[0] = tan(-90)", INT_MIN},
       }) {
    EXPECT_EQ(FlagAfter(kit, c.line), c.result) << c.line;
  }
}

// The expected numbers are drawn here in the order the script will draw them, so the test fixes
// both the formulas and the number of draws each call uses up.
TEST(FlowCommandsTest, RandomDrawsTheGeneratorsNumbers) {
  TextWindowKit kit;
  RandomSeedSet(1);
  std::vector<int32_t> expected;
  expected.push_back(Random15Get());
  int32_t r = 0;
  // Random(99) has 100 results. 32767 % 100 is 67, so draws from 32700 up are thrown away; the
  // 32700 left give each remainder equally often.
  do r = Random15Get();
  while (r >= 32767 - 32767 % 100);
  expected.push_back(r % 100);
  // For six results 32767 % 6 is 1, so only draws from 32766 up are repeated.
  do r = Random15Get();
  while (r >= 32767 - 32767 % 6);
  // The two-argument form lies one above its bounds: Random(1, 6) gives 2 to 7.
  expected.push_back(r % 6 + 2);
  // The same seed again, so the script starts at the draw the list above started with.
  RandomSeedSet(1);
  EXPECT_EQ(FlagsAfter(kit, "Flag[0] = Random()\nFlag[1] = Random(99)\nFlag[2] = Random(1, 6)", 3),
            expected);

  struct Case {
    const char* line;
    int32_t low, high;
  };
  // A range without a result gives its low end: 0 for Random(-5), and 5 + 1 = 6 for Random(5, 1).
  for (const Case& c : std::initializer_list<Case>{
           {"Flag[0] = Random(0, 0)", 1, 1},
           {"Flag[0] = Random(1, 6)", 2, 7},
           {"Flag[0] = Random(0)", 0, 0},
           {"Flag[0] = Random(-5)", 0, 0},           // no possible result
           {"Flag[0] = Random(5, 1)", 6, 6},         // no possible result
           {"Flag[0] = Random(100000)", 0, 100000},  // wider than one draw
           {"Flag[0] = Random(2147483647)", 0, INT_MAX},
           {"Flag[0] = Random(-2147483648, 2147483647)", INT_MIN, INT_MAX},
       }) {
    // Repeated because a single draw could fall inside the bounds by chance.
    for (int i = 0; i < 20; ++i) {
      const int32_t value = FlagAfter(kit, c.line);
      EXPECT_GE(value, c.low) << c.line;
      EXPECT_LE(value, c.high) << c.line;
    }
  }
}

TEST(FlowCommandsTest, TextLengthsTteReturnAndFlagReset) {
  TextWindowKit kit;
  // "漢字" is four bytes; a lone lead byte at the end counts one.
  EXPECT_EQ(FlagsAfter(kit,
                       "Flag[0] = StringLength(\"abc\")\nFlag[1] = StringLength(\"漢字\")\n"
                       "Flag[2] = StringLength()",
                       3),
            (std::vector<int32_t>{3, 4, 0}));
  kit.context->strings[0] = std::string("a\x82");
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = StringLength(String[0])"), 2);

  // A timed wait answered in 300 ms: the first block runs and clears the value.
  kit.context->tte_value = 300;
  // 300 is below the first limit of 500, so Flag[1] is set and the value cleared. The second
  // TTE(500) then finds 0 and leaves its block out, while TTE() without a time runs its own.
  EXPECT_EQ(FlagsAfter(kit,
                       "TTE(500) { Flag[1] = 1 }\nTTE(500) { Flag[2] = 1 }\nTTE(200)\n"
                       "Flag[3] = 1\nTTE() { Flag[4] = 1 }",
                       5),
            (std::vector<int32_t>{0, 1, 0, 1, 1}));
  EXPECT_EQ(kit.context->tte_value, 0u);

  // Return ends the script, so the assignment after it is not reached. Its argument still arrives
  // in the assignment on its own line, which is why Flag[0] is 3 and not 9.
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = 1\nReturn()\nFlag[0] = 2"), 1);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = Return(3)\nFlag[0] = 9"), 3);

  // The script's own flag and the global flag of the same number get different values, to show
  // that only the first is reset.
  kit.context->flags[5] = 3;
  SystemEnvironmentGet().GlobalFlag[5] = 4;
  kit.LoadAndRun("FlagReset()");
  EXPECT_EQ(kit.context->flags[5], 0);
  EXPECT_EQ(SystemEnvironmentGet().GlobalFlag[5], 4);
}

TEST(FlowCommandsTest, TimersCountFromTheirStart) {
  TextWindowKit kit;
  // Puts the start of timer 3 into the past, so the script reads 5000 ms or more, and TimerWait(3,
  // 100) asks for a time already over, without the test having to wait.
  SystemEnvironmentGet().timers[3] = TickCountGet() - 5000;
  const std::vector<int32_t> flags = FlagsAfter(
      kit,
      "Flag[0] = TimerGet(2)\nFlag[1] = TimerGet(16)\nFlag[2] = TimerGet(3)\nTimerWait(2, 60000)\n"
      "TimerWait(3, 100)\nTimerStart(4)\nFlag[3] = TimerGet(4)",
      4);
  EXPECT_EQ(flags[0], 0);  // never started
  EXPECT_EQ(flags[1], 0);
  EXPECT_GE(flags[2], 5000);
  EXPECT_GE(flags[3], 0);
  // Wide enough for a slow machine, yet it still tells the fresh timer 4 from the older timer 3.
  EXPECT_LT(flags[3], 5000);
}

// The waits end on a request set while they run, long before their time.
TEST(FlowCommandsTest, LongWaitsEndOnARequest) {
  TextWindowKit kit;
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Started now, so that TimerWait has its full ten minutes ahead and cannot end by its own time.
  environment.timers[0] = TickCountGet();
  // The arguments are built from the addresses of these two integers, which stay alive until the
  // last waiter is joined.
  int32_t timer = 0;
  int32_t long_time = 600000;
  using Handler = std::unique_ptr<ScriptValue> (*)(ScriptContext&, ScriptArguments);
  struct Case {
    const char* name;
    Handler handler;
    std::vector<ScriptArgument> arguments;
  };
  const std::vector<Case> cases = {
      {"Wait", CommandWait, {ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &long_time)}},
      {"TimerWait",
       CommandTimerWait,
       {ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &timer),
        ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &long_time)}},
  };
  for (const Case& c : cases) {
    // Each wait runs once for the quit request and once for the load request; either alone must
    // end it.
    for (std::atomic<uint8_t>* request : {&environment.quit_request, &environment.load_request}) {
      *request = 0;
      const auto start = std::chrono::steady_clock::now();
      // The handler blocks, so it runs on a second thread while this one sets the request.
      std::thread waiter([&] { c.handler(*kit.context, c.arguments); });
      // Gives the waiter time to enter its wait; a request that is already set would be another
      // case.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      *request = 1;
      waiter.join();
      // The wait asked for 600 seconds, so anything under 60 must have ended on the request, even
      // on a slow machine.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << c.name;
      *request = 0;
    }
  }
}

// Policies 0 and 1 use up a click and a key press that came before the wait; policy 2 leaves both
// fresh for whatever reads them next.
TEST(FlowCommandsTest, WaitTakesTheInputThatArrivedUnlessThePolicyKeepsIt) {
  TextWindowKit kit;
  GameWindow& window = GameWindowGet();
  for (int32_t policy : {0, 1, 2}) {
    ASSERT_TRUE(kit.Load("Wait(1)"));
    kit.context->current_frame->wait_skip_policy = policy;
    // Raising the counts makes both inputs look newly pressed before the script starts.
    ++window.left_button.count;
    ++window.decide_key.count;
    kit.Run();
    EXPECT_EQ(window.left_button.Fresh(), policy == 2) << policy;
    EXPECT_EQ(window.decide_key.Fresh(), policy == 2) << policy;
    // The game window outlives this test, so a press that policy 2 left fresh is used up here.
    window.left_button.Consume();
    window.decide_key.Consume();
  }
}

TEST(SettingCommandsTest, SettingsReadBackAsStored) {
  TextWindowKit kit;
  // Differs from the 16 expected below, so the check shows that the mode calls set the interval.
  FrameClockGet().interval = 33;
  // -5 is held at -2 and 9 at 1. The two-argument call keeps the 1 of the line before it.
  EXPECT_EQ(FlagsAfter(kit,
                       "TransitionMode(-5)\nFlag[0] = TransitionModeGet()\n"
                       "TransitionModeSet(-1)\nFlag[1] = TransitionModeGet()\n"
                       "TransitionMode(0)\nFlag[2] = TransitionModeGet()\n"
                       "TransitionMode(9)\nFlag[3] = TransitionModeGet()\n"
                       "TransitionMode(1, 2)\nFlag[4] = TransitionModeGet()",
                       5),
            (std::vector<int32_t>{-2, -1, 0, 1, 1}));
  EXPECT_EQ(FrameClockGet().interval, 16u);
  // The environment holds 2 where the script reads 1: the two do not use the same numbers for a
  // mode.
  EXPECT_EQ(SystemEnvironmentGet().transition_mode, 2);
  // The weather particles move every third tick at the lowest modes, every tick at the highest,
  // also when the call keeps the mode.
  for (const auto& [script, step] : std::initializer_list<std::pair<const char*, int32_t>>{
           {"TransitionMode(-5)", 2},
           {"TransitionMode(-1)", 2},
           {"TransitionMode(0)", 1},
           {"TransitionMode(9)", 0},
           {"TransitionMode(1, 2)", 0},  // the mode of the line before
       }) {
    // 7 is none of the expected steps, so a call that left the field alone would fail.
    WeatherStateGet().particleStep = 7;
    kit.LoadAndRun(script);
    EXPECT_EQ(WeatherStateGet().particleStep, step) << script;
  }

  struct Case {
    const char* script;
    int32_t result;
  };
  // The cases share one context, so their order matters: 0x7F is read before any case has set the
  // select function. Some getters also store their argument, as SelectFunctionGet(12) does, and
  // the skip setting keeps 5 as 1.
  for (const Case& c : std::initializer_list<Case>{
           {"TextSpeedSet(45)\nFlag[0] = TextSpeedGet()", 45},
           {"AutoSpeedSet(1500)\nFlag[0] = AutoSpeedGet()", 1500},
           {"AutoModeCharactorWaitSet(70)\nFlag[0] = AutoModeCharactorWaitGet()", 70},
           {"TransitionSkipSet(5)\nFlag[0] = TransitionSkipGet()", 1},
           {"TransitionSkip(0)\nFlag[0] = TransitionSkipGet()", 0},
           {"Flag[0] = SelectFunctionGet()", 0x7F},
           {"SelectFunctionSet(3, 9)\nFlag[0] = SelectFunctionGet()", 3},
           {"Flag[1] = SelectFunctionGet(12)\nFlag[0] = SelectFunctionGet()", 12},
           {"MouseSelectFunctionSet(5)\nFlag[0] = MouseSelectFunctionGet()", 5},
           {"Flag[0] = KeyWaitFunctionGet(0x123)", 0x123},
           {"KeyWaitFunctionSet(2)\nFlag[0] = KeyWaitFunctionGet()", 2},
           {"Flag[0] = HistoryExitToNext(7)", 1},
           {"HistoryExitToNext(0)\nFlag[0] = HistoryExitToNext()", 0},
           {"Flag[0] = FullScreenModeGet()", 0},
       }) {
    EXPECT_EQ(FlagAfter(kit, c.script), c.result) << c.script;
  }

  // Without a second argument the parameter is -1; without any argument the type goes back to 0.
  kit.LoadAndRun("SelectTransitionSet(7)");
  EXPECT_EQ(kit.context->select_transition_type, 7);
  EXPECT_EQ(kit.context->select_transition_parameter, -1);
  kit.LoadAndRun("SelectTransitionSet(4, 250)");
  EXPECT_EQ(kit.context->select_transition_parameter, 250);
  kit.LoadAndRun("SelectTransitionSet()");
  EXPECT_EQ(kit.context->select_transition_type, 0);
}

TEST(SettingCommandsTest, HistoryVoiceSettingsStayInsideTheirRoom) {
  TextWindowKit kit;
  std::string groups = "HistorySoundGroupSet(";
  // Builds a call with the groups 0 to 39, each number equal to its position, so that entry 31
  // shows the first 32 were kept.
  for (int i = 0; i < 40; ++i) groups += std::to_string(i) + (i < 39 ? ", " : ")");
  kit.LoadAndRun(groups);
  EXPECT_EQ(kit.context->history_voice_group_count, 32);
  EXPECT_EQ(kit.context->history_voice_groups[31], 31);
  EXPECT_EQ(kit.context->sound_manager.history_group_count, 32);
  // A new call replaces the list instead of adding to it: the count falls from 32 to 1.
  kit.LoadAndRun("HistorySoundGroupSet(5)");
  EXPECT_EQ(kit.context->sound_manager.history_group_count, 1);
  EXPECT_EQ(kit.context->sound_manager.history_groups[0], 5);

  // Two arguments are too few and leave the icon unset; with a third it is set, and -1 is stored
  // as given.
  kit.LoadAndRun("HistorySoundIconSet(3, 4)");
  EXPECT_EQ(kit.context->history_voice_icon_set, 0);
  kit.LoadAndRun("HistorySoundIconSet(3, 4, -1)");
  EXPECT_EQ(kit.context->history_voice_icon_set, 1);
  EXPECT_EQ(kit.context->history_voice_icon_layer, 3);
  EXPECT_EQ(kit.context->history_voice_icon_hover, -1);

  // A reference, so each check below reads the numbers as the latest script left them.
  const auto& numbers = SystemEnvironmentGet().history_voice_numbers;
  kit.LoadAndRun("HistorySoundNumberSet(30)");
  EXPECT_EQ(numbers[kHistoryVoiceNumberOn], 1);
  EXPECT_EQ(numbers[kHistoryVoiceNumber], 30);
  kit.LoadAndRun("HistorySoundNumberSet()");
  EXPECT_EQ(numbers[kHistoryVoiceNumberOn], 0);
}

// The tarn binary ending its game from the script.
class ScriptExitRunTest : public ::testing::Test {
 protected:
  // Each test gets its own folder with the demo's system.tng and adds only a start script.
  void SetUp() override {
    std::filesystem::copy_file(std::filesystem::path(TARN_BINARY_DIR) / "examples/demo/system.tng",
                               folder_.path() / "system.tng");
  }
  TempGameFolder folder_;
};

// 5 and not 6 in the saved flag shows that nothing after ScriptExit(1) ran. A box would be
// answered with cancel, and stderr must show that none came up.
TEST_F(ScriptExitRunTest, ScriptExitWithAValueEndsAtOnceAndWritesBothFiles) {
  folder_.Write("start.tns", "GlobalFlag[0] = 5\nScriptExit(1)\nGlobalFlag[0] = 6\nKeyWait()\n");
  TarnProcess tarn({folder_.path().string()}, {"TARN_MESSAGEBOX=cancel"});
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  EXPECT_EQ(tarn.Stderr().find("messagebox"), std::string::npos) << tarn.Stderr();
  const auto data = FolderSystemData(folder_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->global_flags[0], 5);
  // The read marks of start.tns.
  EXPECT_NE(folder_.Read("Already.dat").find("start.tns"), std::string::npos);
}

// The screen mode goes through the game window's menu commands and is kept for the next start.
TEST_F(ScriptExitRunTest, FullScreenModeSwitchesThroughTheMenuCommands) {
  // The script leaves full screen on at its end, so the saved 1 comes from the last switch and not
  // from the 0 read just before it.
  folder_.Write("start.tns",
                "FullScreenMode(1)\nGlobalFlag[0] = FullScreenModeGet()\nFullScreenModeSet(0)\n"
                "GlobalFlag[1] = FullScreenModeGet()\nFullScreenMode(1)\nScriptExit(1)\n");
  TarnProcess tarn({folder_.path().string()});
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const auto data = FolderSystemData(folder_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->global_flags[0], 1);
  EXPECT_EQ(data->global_flags[1], 0);
  EXPECT_EQ(data->full_screen, 1);
}

// Without a value the window is closed as by its close box: answered OK, the game ends there;
// cancelled, it goes on.
TEST_F(ScriptExitRunTest, ScriptExitWithoutAValueAsksAtTheCloseBox) {
  // The flag is set behind the first exit, so it is 1 only if the script went on. The closing
  // ScriptExit(1) then ends the cancelled run without another box.
  folder_.Write("start.tns", "ScriptExit()\nGlobalFlag[0] = 1\nScriptExit(1)\n");
  for (const auto& [answer, reached] : {std::pair{"ok", 0}, std::pair{"cancel", 1}}) {
    // Removed so that each answer starts without saved flags and the check reads what this run
    // wrote. On the first pass there is no file, which is not an error.
    std::filesystem::remove(folder_.path() / "System.dat");
    TarnProcess tarn({folder_.path().string()}, {std::string("TARN_MESSAGEBOX=") + answer});
    ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
    EXPECT_NE(tarn.Stderr().find("messagebox\t確認\t終了します。よろしいですか？\tokcancel\t" +
                                 std::string(answer)),
              std::string::npos)
        << tarn.Stderr();
    const auto data = FolderSystemData(folder_);
    ASSERT_TRUE(data) << answer;
    EXPECT_EQ(data->global_flags[0], reached) << answer;
  }
}

// Restart(1) goes back to the start without asking; Restart() asks, and cancelled the game goes on.
TEST_F(ScriptExitRunTest, RestartAsksOnlyWithoutAValue) {
  // The global flag survives the restart and so counts the passes: the first makes it 1 and
  // restarts, the second makes it 2 and reaches Restart(). After the cancel the script copies that
  // 2 into GlobalFlag[1].
  folder_.Write("start.tns",
                "GlobalFlag[0] = GlobalFlag[0] + 1\n"
                "If (GlobalFlag[0] = 1) {\n  Restart(1)\n}\n"
                "Restart()\n"
                "GlobalFlag[1] = GlobalFlag[0]\n"
                "ScriptExit(1)\n");
  TarnProcess tarn({folder_.path().string()}, {"TARN_MESSAGEBOX=cancel"});
  ASSERT_EQ(tarn.Wait(), 0) << tarn.Stderr();
  const std::string err = tarn.Stderr();
  const size_t box = err.find("messagebox\t確認\tタイトルへ戻りますか？\tokcancel\tcancel");
  EXPECT_NE(box, std::string::npos) << err;
  // Searches behind the first box: a second one would mean that Restart(1) or ScriptExit(1) had
  // asked as well.
  EXPECT_EQ(err.find("messagebox", box + 1), std::string::npos) << err;
  const auto data = FolderSystemData(folder_);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->global_flags[0], 2);
  EXPECT_EQ(data->global_flags[1], 2);
}

}  // namespace
}  // namespace tarn
