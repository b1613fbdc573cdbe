/*
 * Runs the system configuration dialog to its end and compares the returned code and the settings
 * left behind. One test scripts the clicks through an environment variable, the other starts the
 * UI thread and pushes mouse events at a dialog that is really drawn. Both depend on process-wide
 * state, the variable and the dialog queue, so they clear it before the dialog runs.
 */
#include "shell/system_config_dialog.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>

#include "platform/dialog.h"
#include "platform/ui_test_seam.h"
#include "platform/window_system.h"

namespace tarn {
namespace {

// The dialog answered through TARN_DIALOG: the controls clicked, in turn.
TEST(SystemConfigDialogTest, ClicksGiveTheResultAndTheSettings) {
  struct Case {
    std::string clicks;
    // Values stand in the order renderer, keep display mode, wait for vertical blank, start in
    // full screen.
    SystemConfigSettings start;
    // 1 when OK ends the dialog, 2 for Cancel, for closing and for an empty script.
    intptr_t result;
    SystemConfigSettings expected;
  };
  const std::string d3d = std::to_string(kConfigRendererDirect3D);
  const std::string gdi = std::to_string(kConfigRendererGdi);
  const std::string keep = std::to_string(kConfigKeepDisplayMode);
  const std::string vblank = std::to_string(kConfigWaitVerticalBlank);
  const std::string full = std::to_string(kConfigStartFullScreen);
  const std::string defaults = std::to_string(kConfigDefaults);
  const Case cases[] = {
      {d3d + "," + keep + "," + full + ",1", {0, 0, 0, 0}, 1, {1, 1, 0, 1}},
      {gdi + "," + vblank + ",1", {1, 1, 0, 0}, 1, {0, 1, 1, 0}},
      // Cancel and closing keep every value.
      {d3d + "," + keep + ",2", {0, 0, 0, 0}, 2, {0, 0, 0, 0}},
      {d3d + ",close", {0, 0, 1, 0}, 2, {0, 0, 1, 0}},
      {"", {1, 1, 1, 1}, 2, {1, 1, 1, 1}},
      // The defaults leave the start-in-full-screen box as it was.
      {defaults + ",1", {1, 1, 1, 1}, 1, {0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    setenv("TARN_DIALOG", c.clicks.c_str(), 1);
    // Reset after the variable is set, so that a case does not start with clicks left from the one
    // before.
    DialogQueueReset();
    SystemConfigSettings settings = c.start;
    EXPECT_EQ(SystemConfigDialogRun(settings), c.result) << c.clicks;
    EXPECT_EQ(settings.renderer, c.expected.renderer) << c.clicks;
    EXPECT_EQ(settings.keep_display_mode, c.expected.keep_display_mode) << c.clicks;
    EXPECT_EQ(settings.wait_vertical_blank, c.expected.wait_vertical_blank) << c.clicks;
    EXPECT_EQ(settings.start_full_screen, c.expected.start_full_screen) << c.clicks;
  }
  unsetenv("TARN_DIALOG");
  DialogQueueReset();
}

// Shown through ImGui (offscreen): pushed clicks on the second radio button and on OK.
TEST(SystemConfigDialogTest, ShownDialogAnswersClicks) {
  unsetenv("TARN_DIALOG");
  DialogQueueReset();
  ASSERT_TRUE(UiThreadInit());
  // Window coordinates of the two controls: a change to the dialog's layout has to be followed
  // here.
  const std::pair<int, int> clicks[] = {{34, 68}, {335, 220}};  // Direct3D, then OK
  // The clicks are queued beforehand because SystemConfigDialogRun returns only once the dialog
  // has been answered.
  for (const auto& [x, y] : clicks) {
    TestMouseButtonPush(kNoWindow, 1, x, y, true);
    TestMouseButtonPush(kNoWindow, 1, x, y, false);
  }
  SystemConfigSettings settings;
  EXPECT_EQ(SystemConfigDialogRun(settings), 1);
  EXPECT_EQ(settings.renderer, 1u);
  UiThreadShutdown();
}

}  // namespace
}  // namespace tarn
