// Holding the screen and running transitions from scripts.

#include "commands/transition_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "graphics/display_test_window.h"
#include "support/image_files.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"
#include "transitions/transition_test_kit.h"

namespace tarn {
namespace {

// The step counts below are worked out as kWidth / 8, so the width has to stay a multiple of the
// wipe's 8-column strip: 64 gives 8 steps.
constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;
constexpr uint32_t kRed = 0xFF0000;
constexpr uint32_t kBlue = 0x0000FF;

// Each test starts with a red old picture on screen and a blue one ready on disk, so a pixel's
// colour tells which side of a transition it is on.
class TransitionCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    folder.Write("old.bmp",
                 BmpFile(kWidth, kHeight, 24, std::vector<uint32_t>(kWidth * kHeight, kRed)));
    folder.Write("new.bmp",
                 BmpFile(kWidth, kHeight, 24, std::vector<uint32_t>(kWidth * kHeight, kBlue)));
    GameWindow& window = GameWindowGet();
    window.width = kWidth;
    window.height = kHeight;
    ASSERT_TRUE(SurfaceCreate(window.shown_image, kWidth, kHeight, 32));
    ASSERT_TRUE(SurfaceCreate(window.composed_frame, kWidth, kHeight, 32));
    window.layer_manager = std::make_unique<GraphicLayerManager>();
    // The script context must point at the window's own manager, or GraphicLoad would fill layers
    // that the window does not show.
    kit.context->layer_manager = window.layer_manager.get();
    // Transitions now sleep on the recording clock, so their steps can be counted without real
    // waiting.
    TransitionClockSet(&clock);
    ASSERT_TRUE(kit.LoadAndRun("GraphicLoad(0, \"old.bmp\")"));
    ASSERT_EQ(Shown(kWidth - 1, 0), kRed);
  }

  // The window outlives the test, and the clock is a member that dies with the fixture, so both
  // are detached or reset here for the next test.
  void TearDown() override {
    TransitionClockSet(nullptr);
    GameWindow& window = GameWindowGet();
    window.layer_manager = std::make_unique<GraphicLayerManager>();
    SurfaceRelease(window.shown_image);
    SurfaceRelease(window.composed_frame);
    window.cut_short_allowed = 0;
    window.left_button.Consume();
  }

  // Reads the picture on screen, not the composed frame, and drops the top byte so that the result
  // compares with 0xRRGGBB constants.
  static uint32_t Shown(int32_t x, int32_t y) {
    const Surface& s = GameWindowGet().shown_image;
    return s.Row(s.colourPixels, y)[x] & 0xFFFFFF;
  }
  bool All(uint32_t rgb) {
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        if (Shown(x, y) != rgb) return false;
      }
    }
    return true;
  }

  TempGameFolder folder;
  TextWindowKit kit;
  SteppedClock clock;
};

TEST_F(TransitionCommandsTest, HeldChangesShowOnlyThroughTheTransition) {
  clock.on_sleep = [&](uint32_t) {
    // The sleep under way is already in the list, so the first call sees 1 and looks at column 7,
    // the last one of the first strip.
    const int32_t strips = int32_t(clock.sleeps.size());
    // A hard wipe from the left, 8 columns a step: the rest is still the old picture.
    EXPECT_EQ(Shown(strips * 8 - 1, 5), kBlue);
    // Column 63 belongs to the eighth strip, so it stays red for seven sleeps and turns blue at
    // the last.
    EXPECT_EQ(Shown(kWidth - 1, 5), strips == kWidth / 8 ? kBlue : kRed);
  };
  ASSERT_TRUE(kit.LoadAndRun("DrawStop()\nGraphicLoad(0, \"new.bmp\")\nTransition(3, 20)"));
  EXPECT_EQ(clock.sleeps.size(), size_t(kWidth / 8));
  EXPECT_TRUE(All(kBlue));
  EXPECT_EQ(GameWindowGet().drawing_held, 0);
}

TEST_F(TransitionCommandsTest, TheRunningScriptDecidesWhetherAClickCutsShort) {
  for (int32_t policy : {0, 1}) {
    ASSERT_TRUE(
        kit.Load("DrawStop()\nGraphicLoad(0, \"new.bmp\")\nTransition(3, 20)\n"
                 "GraphicLoad(0, \"old.bmp\")"));
    // The policy belongs to the script's frame, which exists once the script is loaded, so it is
    // set between Load and Run.
    kit.context->current_frame->wait_skip_policy = policy;
    // Assigning in place clears the recorded sleeps and the hook but keeps the address that SetUp
    // registered.
    clock = SteppedClock();
    // A click arrives in every sleep. Policy 0 ignores it and runs all 8 steps, while policy 1
    // ends the transition after the first sleep.
    clock.on_sleep = [&](uint32_t) { GameWindowGet().left_button.ButtonDown(); };
    ASSERT_TRUE(kit.Run());
    EXPECT_EQ(clock.sleeps.size(), policy == 0 ? size_t(kWidth / 8) : 1u) << policy;
    // Red comes from the script's last GraphicLoad, which shows at once only if the transition
    // released the hold, cut short or not.
    EXPECT_TRUE(All(kRed));
    GameWindowGet().left_button.Consume();
  }
}

TEST_F(TransitionCommandsTest, OtherArgumentCountsDoNothing) {
  // Zero, three and five arguments are all refused without a script error, and the hold stays on.
  ASSERT_TRUE(
      kit.LoadAndRun("DrawStop()\nGraphicLoad(0, \"new.bmp\")\nTransition()\n"
                     "Transition(3, 20, 0)\nTransition(3, 20, 0, 0, 10)"));
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(GameWindowGet().drawing_held, 1);
  EXPECT_TRUE(All(kRed));
  // The hold and the loaded picture live in the window, not the script, so a second script can
  // still release what the first one held.
  ASSERT_TRUE(kit.LoadAndRun("Transition(5, 20, 0, 0, 64, 16)"));
  EXPECT_EQ(clock.sleeps.size(), 2u);  // two strips of 8 rows cover the rectangle
  // The rectangle covers only 16 of the 48 rows, yet the whole new picture is on screen once the
  // transition ends.
  EXPECT_TRUE(All(kBlue));
}

TEST_F(TransitionCommandsTest, AHeldLoadIsReleasedThroughTransitionOne) {
  for (const char* release : {"DrawStart()", "Transition(5, 20)"}) {
    ASSERT_TRUE(kit.LoadAndRun("DrawStop()\nGraphicLoad(0, \"new.bmp\")"));
    // With this flag set, either release runs the default dissolve; the type 5 and 20 ms given to
    // Transition are not used.
    kit.context->draw_stop_pending = 1;
    clock = SteppedClock();
    ASSERT_TRUE(kit.LoadAndRun(release));
    // The dissolve at its default: 16 steps of 50 ms.
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(16, 50)) << release;
    EXPECT_EQ(kit.context->draw_stop_pending, 0);
    EXPECT_TRUE(All(kBlue));
    // The hold is gone by now, so this load shows directly and gives the next pass its red start.
    ASSERT_TRUE(kit.LoadAndRun("GraphicLoad(0, \"old.bmp\")"));
  }
  // Without the pending flag, DrawStart only has to lift the hold that kept the blue picture off
  // the screen.
  ASSERT_TRUE(kit.LoadAndRun("DrawStop()\nGraphicLoad(0, \"new.bmp\")"));
  EXPECT_TRUE(All(kRed));
  ASSERT_TRUE(kit.LoadAndRun("DrawStart()"));
  EXPECT_EQ(GameWindowGet().drawing_held, 0);
}

TEST_F(TransitionCommandsTest, UserTransitionFormsAndTheirTimes) {
  std::vector<uint32_t> ramp(kWidth * kHeight);
  // A grey ramp from left to right, the same in every row: column 0 is 0 and column 63 is 63 x 4 =
  // 252, or 0xFCFCFC.
  for (int32_t i = 0; i < kWidth * kHeight; ++i) ramp[i] = uint32_t(i % kWidth * 4) * 0x010101u;
  folder.Write("rule.bmp", BmpFile(kWidth, kHeight, 24, ramp));
  struct Row {
    const char* script;
    uint32_t elapsed;  // 0: nothing ran
  };
  // Two, three and seven arguments run, with 1000 ms when the time is left out; one and four
  // arguments do nothing.
  const Row rows[] = {{"UserTransition(1, \"rule.bmp\")", 1000},
                      {"UserTransition(2, \"rule.bmp\", 300)", 300},
                      {"UserTransition(1, \"rule.bmp\", 500, 0, 0, 32, 48)", 500},
                      {"UserTransition(1)", 0},
                      {"UserTransition(1, \"rule.bmp\", 500, 0)", 0}};
  for (const Row& row : rows) {
    ASSERT_TRUE(
        kit.LoadAndRun("GraphicLoad(0, \"old.bmp\")\nDrawStop()\nGraphicLoad(0, \"new.bmp\")"));
    clock = SteppedClock();
    ASSERT_TRUE(kit.LoadAndRun(row.script));
    EXPECT_EQ(clock.Elapsed(), row.elapsed) << row.script;
    EXPECT_TRUE(All(row.elapsed == 0 ? kRed : kBlue)) << row.script;
    // The refused forms leave the hold on, which would keep the next row's old.bmp from showing.
    GameWindowGet().drawing_held = 0;
  }
}

TEST_F(TransitionCommandsTest, AMissingRuleImageShowsTheNewPictureAtOnce) {
  // Has to exist before the script runs, so that it answers the error box and the script can carry
  // on.
  MessageBoxCapture boxes("ignore");
  ASSERT_TRUE(
      kit.LoadAndRun("DrawStop()\nGraphicLoad(0, \"new.bmp\")\n"
                     "UserTransition(2, \"none.bmp\", 400)"));
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_TRUE(All(kBlue));
}

TEST_F(TransitionCommandsTest, EffectDefaultsAndCounts) {
  struct Row {
    const char* script;
    std::vector<uint32_t> sleeps;
  };
  // The second argument is the sleep in milliseconds, with -1 giving a default as if left out. No
  // argument or four run nothing.
  const Row rows[] = {{"Effect(1)", std::vector<uint32_t>(4, 100)},
                      {"Effect(5, -1, 8)", std::vector<uint32_t>(12, 50)},
                      {"Effect(2, 40)", std::vector<uint32_t>(4, 40)},
                      {"Effect()", {}},
                      {"Effect(1, 40, 5, 0)", {}}};
  for (const Row& row : rows) {
    clock = SteppedClock();
    ASSERT_TRUE(kit.LoadAndRun(row.script));
    EXPECT_EQ(clock.sleeps, row.sleeps) << row.script;
    // An effect changes the screen only for its duration: the red picture is back afterwards.
    EXPECT_TRUE(All(kRed)) << row.script;
  }
}

// While the reader skips, a transition releases the held screen and runs nothing.
TEST_F(TransitionCommandsTest, SkippingRunsNoTransition) {
  SystemEnvironmentGet().skip_mode = 1;
  for (const char* transition : {"Transition(5, 20)", "UserTransition(1, \"old.bmp\", 300)"}) {
    ASSERT_TRUE(kit.Load(std::string("DrawStop()\nGraphicLoad(0, \"new.bmp\")\n") + transition));
    kit.context->current_frame->wait_skip_policy = 1;
    clock = SteppedClock();
    ASSERT_TRUE(kit.Run());
    EXPECT_TRUE(clock.sleeps.empty()) << transition;
    EXPECT_EQ(GameWindowGet().drawing_held, 0) << transition;
    ASSERT_TRUE(kit.LoadAndRun("GraphicLoad(0, \"old.bmp\")"));
  }
  // Skip mode is shared by the whole process and TearDown leaves it alone, so the test turns it
  // off itself.
  SystemEnvironmentGet().skip_mode = 0;
}

class Direct3DDrawStopTest : public DisplayTestWindow {};

TEST_F(Direct3DDrawStopTest, CapturesEvenWhenTheFrameClockIsStopped) {
  Open(Renderer::Direct3D, kWidth, kHeight);
  GraphicLayer& layer = Layer(0);
  ASSERT_TRUE(SurfaceCreate(layer.image, kWidth, kHeight, 32));
  std::fill_n(layer.image.colourPixels, kWidth * kHeight, kRed);
  // Emptied first, so that a copy left by earlier code cannot pass for the one this command makes.
  DisplayStateGet().screenCopySurface = {};
  ScriptContext context;
  context.layer_manager = &Manager();
  // A pending request ends the wait for the frame clock at once; the present captures.
  SystemEnvironmentGet().quit_request = 1;
  // Called directly with a bare context: no script is needed, only the layer manager.
  CommandDrawStop(context, {});
  const ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  // A fatal check, because the next line indexes the copied pixels.
  ASSERT_EQ(copy.width, kWidth);
  EXPECT_EQ(copy.pixels[0] & 0xFFFFFF, kRed);
  EXPECT_EQ(Manager().captureRequest, 0);
  EXPECT_EQ(GameWindowGet().drawing_held, 1);
}

}  // namespace
}  // namespace tarn
