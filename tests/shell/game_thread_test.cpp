#include "shell/game_thread.h"

#include <gtest/gtest.h>

#include "platform/message_box.h"
#include "platform/window_system.h"
#include "shell/application_window.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "support/temp_game_folder.h"

namespace tarn {
namespace {

// The UI loop on this thread serves a GameThread that runs a folder without "start.tns".
TEST(GameThreadTest, CreatesTheGameWindowThroughTheUiThreadAndEndsTheLoopWhenItEnds) {
  TempGameFolder folder;
  ASSERT_TRUE(UiThreadInit());
  SystemEnvironment& environment = SystemEnvironmentGet();
  SystemEnvironmentInitialize(environment, nullptr);
  const DisplayMode desktop = DesktopModeGet();
  environment.desktop_bits_per_pixel = desktop.bits_per_pixel;
  environment.desktop_width = desktop.width;
  environment.desktop_height = desktop.height;
  // The group is full already: a restart must not write past it.
  environment.default_text_window_group_count = kDefaultTextWindowGroupCapacity;
  auto application = ApplicationWindowCreate();
  ASSERT_NE(application, nullptr);
  environment.application_window = application.get();

  GameThread thread;
  ASSERT_TRUE(thread.Start());
  Message message;
  while (MessageGet(&message)) MessageDispatch(message);
  EXPECT_TRUE(thread.StopWait(kThreadStopWaitMs));

  GameWindow& window = GameWindowGet();
  EXPECT_NE(window.handle.load(), kNoWindow);
  EXPECT_EQ(window.width, 640);
  EXPECT_EQ(window.height, 480);
  EXPECT_EQ(environment.closing_request, 1);
  EXPECT_EQ(environment.default_text_window_group_count, kDefaultTextWindowGroupCapacity);
  EXPECT_EQ(RunningContextGet(), nullptr);

  window.WindowDestroy();
  environment.application_window = nullptr;
  UiThreadShutdown();
  SystemEnvironmentInitialize(environment, nullptr);
}

}  // namespace
}  // namespace tarn
