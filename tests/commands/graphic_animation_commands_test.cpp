// Commands that start layer animations and the weather, run as script text.

#include "commands/graphic_animation_commands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/weather.h"
#include "shell/game_window.h"
#include "support/image_files.h"
#include "support/message_box_capture.h"
#include "support/temp_game_folder.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Gives each test a kit with one visible layer, number 3, for the scripts to animate. Scripts set
// the animation up, and Ticks then moves it on by a chosen time, so no result depends on the
// clock.
class AnimationCommandsTest : public testing::Test {
 protected:
  TextWindowKit kit;
  GraphicLayer* layer = nullptr;

  void SetUp() override {
    layer = GraphicLayerCreate(kit.manager, 3);
    layer->visible = 1;
  }
  // The weather state, the effect layer table and the weather surface are not part of the kit, so
  // they are reset by hand or they would reach the next test.
  void TearDown() override {
    WeatherStateGet() = WeatherState{};
    EffectLayerTable().fill(kEffectLayerNone);
    SurfaceRelease(WeatherSurfaceGet());
  }
  // The assertion leaves only this helper: a failed script is reported and the test body goes on.
  void Run(const std::string& script) { ASSERT_TRUE(kit.LoadAndRun(script)); }
  void Ticks(int count, uint32_t elapsed) {
    for (int i = 0; i < count; ++i) {
      RecursiveLockGuard guard(RenderLockGet());
      GraphicLayersAnimate(kit.manager, elapsed);
    }
  }
};

TEST_F(AnimationCommandsTest, ScrollToAPointBoundsByTruncationAndStopsThere) {
  // Speed is distance over time: (0 - 10.5) / 1000 = -0.0105 a millisecond. The bounds are whole
  // numbers, with the right one at 11, just beyond the start.
  layer->x = 10.5;
  Run("GraphicScroll(3, 1000, 0, 0)");
  EXPECT_EQ(layer->moveMode, 1);
  EXPECT_DOUBLE_EQ(layer->moveSpeedX, -0.0105);
  EXPECT_EQ(layer->moveBounds.left, 0);
  EXPECT_EQ(layer->moveBounds.right, 11);
  // 10.5 - 992 x 0.0105 leaves about 0.084, so the layer is still moving. The next tick would pass
  // 0, and the layer is stopped exactly there.
  Ticks(62, 16);  // 992 ms
  EXPECT_GT(layer->x, 0);
  EXPECT_EQ(layer->moveMode, 1);
  Ticks(2, 16);
  EXPECT_EQ(layer->x, 0);
  EXPECT_EQ(layer->moveMode, 0);

  // By distance: 30 px per 1000 ms along (30, 40).
  layer->x = layer->y = 0;
  // The direction (30, 40) has length 50, so 0.03 px a millisecond splits into 0.03 x 30 / 50 =
  // 0.018 and 0.03 x 40 / 50 = 0.024.
  Run("GraphicScroll(3, 1000, 30, 30, 40)");
  EXPECT_DOUBLE_EQ(layer->moveSpeedX, 0.018);
  EXPECT_DOUBLE_EQ(layer->moveSpeedY, 0.024);
  EXPECT_EQ(layer->moveBounds.bottom, 40);

  // Pixels per second within bounds, then the looping form stopped by the one-argument form.
  Run("GraphicScrollLoop(3, 100, -50, 0, 0, 200, 100)");
  // Mode 2 is the looping move, 1 the plain one. -50 pixels a second are -0.05 a millisecond.
  EXPECT_EQ(layer->moveMode, 2);
  EXPECT_DOUBLE_EQ(layer->moveSpeedY, -0.05);
  Run("GraphicScroll(3)");
  EXPECT_EQ(layer->moveMode, 1);
}

// With no time to divide by, each command must set its end value directly and leave nothing
// running. The negative time of the rotation counts as zero too.
TEST_F(AnimationCommandsTest, ATimeOfZeroTakesTheEndAtOnce) {
  Run("GraphicScroll(3, 0, 5, 7)\nGraphicTransmittanceScroll(3, 500, 0)\n"
      "GraphicScaleScroll(3, 2000, 1500, 0)\nGraphicRotateScroll(3, 300, -5)");
  EXPECT_EQ(layer->x, 5);
  EXPECT_EQ(layer->y, 7);
  EXPECT_EQ(layer->moveMode, 0);
  EXPECT_EQ(layer->transmittance, 500);
  EXPECT_EQ(layer->transmittanceSpeed, 0);
  // Scales are given in thousandths: 2000 and 1500 become 2 and 1.5.
  EXPECT_EQ(layer->scaleX, 2);
  EXPECT_EQ(layer->scaleY, 1.5);
  EXPECT_EQ(layer->scaled, 1);
  EXPECT_EQ(layer->scaleAnimating, 0);
  EXPECT_EQ(layer->angle, 300);
  EXPECT_EQ(layer->rotateMode, 0);
  EXPECT_TRUE(std::isfinite(layer->moveSpeedX) && std::isfinite(layer->rotateSpeed));

  // The bounds form has no target: nothing happens.
  Run("GraphicScroll(3, 0, 10, 10, 0, 0, 100, 100)\nGraphicScrollLoop(3, 0, 1, 1, 0, 0, 9, 9)");
  EXPECT_EQ(layer->moveMode, 0);
  EXPECT_EQ(layer->moveSpeedX, 0);
  // Back to natural size at once clears `scaled`.
  Run("GraphicScaleScroll(3, 1000, 1000, 0)");
  EXPECT_EQ(layer->scaled, 0);
}

TEST_F(AnimationCommandsTest, FadeScaleAndRotationSpeedsPerMillisecond) {
  Run("GraphicTransmittanceScroll(3, 1000, 500)");
  EXPECT_EQ(layer->transmittanceSpeed, 2);
  // 25 ticks of 20 ms are exactly the 500 ms asked for, so the fade has reached its end and
  // cleared its speed.
  Ticks(25, 20);
  EXPECT_EQ(layer->transmittance, 1000);
  EXPECT_EQ(layer->transmittanceSpeed, 0);

  // From natural size when not scaled.
  layer->scaleX = 5;
  // The 5 left in scaleX is not used, because the layer is not scaled. From 1, the speeds are (2 -
  // 1) / 100 = 0.01 and (0.5 - 1) / 100 = -0.005.
  Run("GraphicScaleScroll(3, 2000, 500, 100)");
  EXPECT_EQ(layer->scaleX, 1);
  EXPECT_DOUBLE_EQ(layer->scaleSpeedX, 0.01);
  EXPECT_DOUBLE_EQ(layer->scaleSpeedY, -0.005);
  EXPECT_EQ(layer->scaleAnimating, 1);

  Run("GraphicRotateScroll(3, 500, 250)");
  EXPECT_EQ(layer->rotateSpeed, 2);
  EXPECT_EQ(layer->rotateMode, 1);
  Run("GraphicRotateScrollLoop(3, -500, 250)");
  EXPECT_EQ(layer->rotateSpeed, -2);
  EXPECT_EQ(layer->rotateMode, 2);
  // With the layer alone as its argument, the loop command stops the rotation.
  Run("GraphicRotateScrollLoop(3)");
  EXPECT_EQ(layer->rotateMode, 0);
  EXPECT_EQ(layer->rotateSpeed, 0);
}

// GraphicScroll is called with 0, 2, 3, 6 and 9 arguments, none of which it accepts. Layer 99 does
// not exist, and the commands must not create it.
TEST_F(AnimationCommandsTest, ArgumentCountsOutsideTheFormsAndMissingLayersDoNothing) {
  Run("GraphicScroll(3, 100)\nGraphicScroll(3, 100, 1)\nGraphicScroll(3, 1, 2, 3, 4, 5)\n"
      "GraphicScroll(3, 1, 2, 3, 4, 5, 6, 7, 8)\nGraphicScrollLoop(3, 1, 1, 1)\n"
      "GraphicTransmittanceScroll(3, 5)\nGraphicScaleScroll(3, 5, 5)\n"
      "GraphicRotateScroll(3, 5)\nGraphicRotateScrollLoop(3, 5)\n"
      "GraphicScroll(99, 100, 5, 5)\nGraphicTransmittanceScroll(99, 5, 5)\n"
      "GraphicScroll()\nGraphicScaleScroll()");
  EXPECT_EQ(layer->moveMode, 0);
  EXPECT_EQ(layer->transmittanceSpeed, 0);
  EXPECT_EQ(layer->scaleAnimating, 0);
  EXPECT_EQ(layer->rotateMode, 0);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 99), nullptr);
}

TEST_F(AnimationCommandsTest, SnowSettingsAndItsStop) {
  TempGameFolder folder;
  folder.Write("snow.bmp", BmpFile(8, 8, 24, std::vector<uint32_t>(64, 0x00FFFFFF)));
  // The interval of 0 is raised to 1. The trailing numbers are the layers: they fill the effect
  // table from index 0, and missing ones are created.
  Run("SnowEffect(\"snow.bmp\", 0, 10, 0, 600, 400, 20, 21)");
  const WeatherState& weather = WeatherStateGet();
  EXPECT_EQ(weather.mode, kWeatherSnow);
  EXPECT_EQ(weather.spawnInterval, 1);  // never below 1 ms
  EXPECT_EQ(weather.area.right, 600);
  EXPECT_EQ(WeatherSurfaceGet().width, 8);
  EXPECT_EQ(EffectLayerTable()[1], 21);
  EXPECT_EQ(EffectLayerTable()[2], kEffectLayerNone);
  EXPECT_NE(GraphicLayerFind(kit.manager, 20), nullptr);

  Run("SnowEffect()");
  EXPECT_EQ(weather.mode, kWeatherNone);
  EXPECT_NE(GraphicLayerFind(kit.manager, 21), nullptr) << "snow's stop keeps its layers";

  // An empty band is refused; too few arguments change nothing.
  Run("SnowEffect(\"snow.bmp\", 100, 10, 0, 600, 400, 20)\nSnowEffect(\"snow.bmp\", 100, 50, 0, "
      "50, 400, 20)");
  // The first call starts snow; the second has 50 as both left and right edge. The mode ends at
  // none, so a refused band also stops the snow that was running.
  EXPECT_EQ(weather.mode, kWeatherNone);
  Run("SnowEffect(\"snow.bmp\", 100, 10, 0, 600, 400, 20)\nSnowEffect(\"snow.bmp\", 5)");
  EXPECT_EQ(weather.mode, kWeatherSnow);
  // Still the 100 of the full call, not the 5 of the short one.
  EXPECT_EQ(weather.spawnInterval, 100);

  // Over ten layers the first ten count.
  Run("Snow(\"snow.bmp\", 50, 0, 0, 9, 9, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41)");
  // Twelve layers are named, 30 to 41. The tenth, 39, takes the last place, and 40 is not even
  // created.
  EXPECT_EQ(EffectLayerTable()[9], 39);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 40), nullptr);
}

TEST_F(AnimationCommandsTest, SakuraGivesWorkImagesAndItsStopDeletesTheLayers) {
  TempGameFolder folder;
  folder.Write("petal.bmp", BmpFile(8, 8, 24, std::vector<uint32_t>(64, 0x00FF80C0)));
  GameWindow& window = GameWindowGet();
  // The window is shared between tests, so its size is kept here and put back at the end.
  const int32_t width = window.width;
  const int32_t height = window.height;
  window.width = 64;
  window.height = 48;
  // Layer 10 is the kit's text window. Both named layers get work images of the window's size, 64
  // x 48.
  Run("SakuraEffect(\"petal.bmp\", 200, 30, 10)");
  const WeatherState& weather = WeatherStateGet();
  EXPECT_EQ(weather.mode, kWeatherSakura);
  EXPECT_EQ(weather.area.right, 64);
  EXPECT_EQ(weather.area.bottom, 48);
  GraphicLayer* petals = GraphicLayerFind(kit.manager, 30);
  ASSERT_NE(petals, nullptr);
  EXPECT_EQ(petals->workImage.width, 64);
  EXPECT_EQ(kit.text_layer->workImage.height, 48);

  // The text window was one of them: text output must not reach the deleted layer.
  Run("SakuraEffect()");
  EXPECT_EQ(weather.mode, kWeatherNone);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 30), nullptr);
  EXPECT_EQ(GraphicLayerFind(kit.manager, 10), nullptr);
  EXPECT_EQ(kit.context->text_window_layer, nullptr);
  EXPECT_EQ(EffectLayerTable()[0], kEffectLayerNone);
  // The layer it pointed to has been deleted, so the kit must not use it again.
  kit.text_layer = nullptr;
  Run("StrOut(\"text\")");
  window.width = width;
  window.height = height;
}

TEST_F(AnimationCommandsTest, AMissingWeatherFileShowsTheLoaderBoxAndNothingFalls) {
  TempGameFolder folder;
  // Answers the loader's box with ignore, so the script goes on without a picture.
  MessageBoxCapture boxes("ignore");
  Run("SakuraEffect(\"none.bmp\", 10, 30)");
  ASSERT_FALSE(boxes.Boxes().empty());
  EXPECT_EQ(boxes.Boxes()[0].caption, "File Access Error");
  Ticks(10, 16);
  GraphicLayer* petals = GraphicLayerFind(kit.manager, 30);
  ASSERT_NE(petals, nullptr);
  // The layer may hold sprites, but none of them has a surface.
  for (int32_t i = 0; i < petals->spriteCount; ++i) {
    EXPECT_EQ(petals->sprites[size_t(i)]->surface, nullptr);
  }
  Surface frame;
  // Nothing is compared here: composing sprites without a surface only has to get through.
  kit.Compose(frame);
}

}  // namespace
}  // namespace tarn
