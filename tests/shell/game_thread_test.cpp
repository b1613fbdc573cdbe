#include "shell/game_thread.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <thread>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "platform/ui_test_seam.h"
#include "platform/window_system.h"
#include "script/script_context.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/global_objects.h"
#include "shell/random_range.h"
#include "shell/system_environment.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

class GameThreadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(UiThreadInit());
    SystemEnvironmentInitialize(environment, nullptr);
    const DisplayMode desktop = DesktopModeGet();
    environment.desktop_bits_per_pixel = desktop.bits_per_pixel;
    environment.desktop_width = desktop.width;
    environment.desktop_height = desktop.height;
    application = ApplicationWindowCreate();
    ASSERT_NE(application, nullptr);
    environment.application_window = application.get();
  }
  void TearDown() override {
    GameWindowGet().WindowDestroy();
    environment.application_window = nullptr;
    UiThreadShutdown();
    SystemEnvironmentInitialize(environment, nullptr);
  }
  // Runs the UI loop until it ends; true when the GameThread then stopped in time.
  bool Run() {
    GameThread thread;
    if (!GameThreadStart(thread)) return false;
    Message message;
    while (MessageGet(&message)) MessageDispatch(message);
    WorkerThreadStopWait(thread, kWorkerThreadStopTimeout);
    return !WorkerThreadRunning(thread);
  }

  TempGameFolder folder;
  SystemEnvironment& environment = SystemEnvironmentGet();
  std::unique_ptr<ApplicationWindow> application;
};

// The UI loop on this thread serves a GameThread that runs a folder without "start.tns".
TEST_F(GameThreadTest, CreatesTheGameWindowThroughTheUiThreadAndEndsTheLoopWhenItEnds) {
  // The group is full already: a restart must not write past it.
  environment.default_text_window_group_count = kDefaultTextWindowGroupCapacity;
  ASSERT_TRUE(Run());

  GameWindow& window = GameWindowGet();
  EXPECT_NE(window.handle.load(), kNoWindow);
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(window.height, 480);
  EXPECT_EQ(environment.closing_request, 1);
  EXPECT_EQ(environment.default_text_window_group_count, kDefaultTextWindowGroupCapacity);
  EXPECT_EQ(RunningContextGet(), nullptr);
  // A fresh manager with the text window and the second screen layer only.
  ASSERT_NE(window.layer_manager, nullptr);
  const GraphicLayer* text = window.layer_manager->first;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->number, kTextWindowLayer);
  EXPECT_EQ(text->x, 24);
  EXPECT_EQ(text->y, 382);
  EXPECT_EQ(text->textArea.right, 586);
  EXPECT_EQ(text->visible, 1);
  ASSERT_NE(text->next, nullptr);
  EXPECT_EQ(text->next->number, kSecondScreenLayer);
  EXPECT_EQ(text->next->next, nullptr);
}

TEST_F(GameThreadTest, CloseBoxEndsARunningScriptInOrder) {
  folder.Write("start.tns", "start\nScriptJump(start)\n");
  std::thread reader([] {
    while (GameWindowGet().handle.load() == kNoWindow) std::this_thread::yield();
    while (RunningContextGet() == nullptr) std::this_thread::yield();
    TestWindowClosePush(GameWindowGet().handle);
  });
  // The missing system graphic's box comes first (its safe answer); then the reader is asked
  // whether to quit and answers OK.
  MessageBoxCapture boxes("ignore,ok");
  const bool stopped = Run();
  reader.join();
  EXPECT_TRUE(stopped);
  ASSERT_EQ(boxes.Boxes().size(), 2u);
  EXPECT_EQ(boxes.Boxes()[1].text, "終了します。よろしいですか？");
  EXPECT_EQ(environment.quit_request, 1);
  EXPECT_EQ(GameWindowGet().handle.load(), kNoWindow);
}

// Each run of "start.tns" begins with the context's settings at their defaults.
TEST_F(GameThreadTest, EachRunStartsFromAnInitialisedContext) {
  ScriptContext& context = ScriptContextGet();
  context.select_transition_type = 7;
  context.select_transition_parameter = 300;
  context.key_wait_icon_shown = 1;
  context.forced_skip = 1;
  ASSERT_TRUE(Run());
  EXPECT_EQ(context.select_transition_type, kSelectTransitionTypeDefault);
  EXPECT_EQ(context.select_transition_parameter, kSelectTransitionParameterDefault);
  EXPECT_EQ(context.key_wait_icon_shown, 0);
  EXPECT_EQ(context.forced_skip, 0);
}

// The first number a run draws after the game thread has seeded the generator.
int32_t FirstDrawOfARun(const std::function<bool()>& run) {
  RandomSeedSet(1);
  const uint32_t before = TickCountGet();
  while (TickCountGet() == before) Sleep(1);  // another millisecond, another seed
  EXPECT_TRUE(run());
  return RandomRangeGet(0, 1 << 30);
}

TEST_F(GameThreadTest, RunsDrawOtherNumbersUnlessASeedIsGiven) {
  unsetenv("TARN_RANDOM_SEED");
  const auto run = [this] { return Run(); };
  EXPECT_NE(FirstDrawOfARun(run), FirstDrawOfARun(run));
  setenv("TARN_RANDOM_SEED", "12345", 1);
  const int32_t first = FirstDrawOfARun(run);
  EXPECT_EQ(FirstDrawOfARun(run), first);
  unsetenv("TARN_RANDOM_SEED");
  RandomSeedSet(12345);
  EXPECT_EQ(RandomRangeGet(0, 1 << 30), first);
}

}  // namespace
}  // namespace tarn
