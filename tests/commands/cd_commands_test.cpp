/*
 * Tests the CD commands by running script text, then checking the track, mode and flags in the
 * script context and the request lines on stderr. The click test calls the wait handler directly
 * through the area kit instead.
 */
#include "commands/cd_commands.h"

#include <gtest/gtest.h>

#include "script/script_context.h"
#include "shell/system_environment.h"
#include "sound/cd_player.h"
#include "support/area_kit.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// The closing CD(0) puts the track back to 0, so track 5 shows only in the captured lines. The two
// flags read the silent setting before and after it is turned on.
TEST(CdCommandsTest, TheContextKeepsTrackAndModeAndSkippingStopsWithAReset) {
  TextWindowKit kit;
  ASSERT_TRUE(CdPlayerStart());
  testing::internal::CaptureStderr();
  ASSERT_TRUE(
      kit.LoadAndRun("CD(5, 1) Flag[0] = CDSilentGet() CDSilentSet(1) "
                     "Flag[1] = CDSilentGet() CDSilentSet(0) CDPlayMode(0) CD(0)"));
  // The worker has taken every request once it has stopped.
  CdPlayerShutdown();
  const std::string lines = testing::internal::GetCapturedStderr();
  EXPECT_EQ(kit.context->cd_track, 0);
  EXPECT_EQ(kit.context->cd_play_mode, 0);
  EXPECT_EQ(kit.context->flags[0], 0);
  EXPECT_EQ(kit.context->flags[1], 1);
  EXPECT_NE(lines.find("cdaudio\tplay\t5\t1"), std::string::npos) << lines;
  EXPECT_NE(lines.find("cdaudio\tstop"), std::string::npos) << lines;
}

TEST(CdCommandsTest, AWaitWithoutATrackOrBelowOneReturnsAtOnce) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("CDWait(0) CDWait(-5) CDPlayTime(1) CD()"));
  EXPECT_EQ(kit.context->cd_track, 0);
}

// The whole window is one area: a click anywhere ends a wait of two minutes.
TEST(CdCommandsTest, AClickInTheWindowEndsTheWait) {
  AreaKit kit;
  kit.window.width = 640;
  kit.window.height = 480;
  int32_t ms = 120000;
  const ScriptArgument arguments[] = {
      ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &ms)};
  kit.Start([&] { CommandCDWait(*kit.context, arguments); });
  // The click is sent only once the waiter is registered, so that it meets a running wait.
  ASSERT_TRUE(kit.WaiterRegistered());
  kit.Click(600, 450);
  EXPECT_TRUE(kit.Finish());
}

}  // namespace
}  // namespace tarn
