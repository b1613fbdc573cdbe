// The script's sprites and the waits for sprites and layers.

#include "commands/sprite_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "graphics/graphic_layers_animate.h"
#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "support/animation_patterns.h"
#include "support/message_box_capture.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

// Layer 2 holds the frames: pattern 0 of three 20 ms frames, pattern 1 of one.
class SpriteCommandsTest : public testing::Test {
 protected:
  TextWindowKit kit;
  GraphicLayer* source = nullptr;
  GraphicLayer* layer = nullptr;

  void SetUp() override {
    source = GraphicLayerCreate(kit.manager, 2);
    PatternsSet(source->image,
                {{{0, 0, 8, 8, 20, 0, 0, 0}, {8, 0, 8, 8, 20, 0, 0, 0}, {16, 0, 8, 8, 20, 0, 0, 0}},
                 {{0, 0, 4, 4, 0, 0, 0, 0}}});
    source->image.type = kSurfaceOpaque;
    layer = GraphicLayerCreate(kit.manager, 3);
    layer->visible = 1;
  }
  std::vector<Sprite*> Sprites() const {
    std::vector<Sprite*> out;
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      if (layer->sprites[size_t(i)] != nullptr) out.push_back(layer->sprites[size_t(i)].get());
    }
    return out;
  }
  // Runs the script while another thread ticks the layers every 5 ms; its time in ms.
  int64_t RunTicking(const std::string& script) {
    std::atomic<bool> done{false};
    std::thread ticker([&] {
      while (!done) {
        {
          RecursiveLockGuard guard(RenderLockGet());
          GraphicLayersAnimate(kit.manager, 5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    });
    const auto start = Clock::now();
    EXPECT_TRUE(kit.LoadAndRun(script));
    const auto took = Clock::now() - start;
    done = true;
    ticker.join();
    return std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
  }
};

TEST_F(SpriteCommandsTest, CreateReplacesTheIdAndTheOtherCommandsFindIt) {
  ASSERT_TRUE(
      kit.LoadAndRun("SpriteCreate(3, 7, 10, 20, 2, 0)\nSpriteCreate(3, 7, 30, 40, 2, 1)\n"
                     "SpriteCreateHide(3, 8, 0, 0, 2, 0)"));
  auto sprites = Sprites();
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0]->id, 7);
  EXPECT_EQ(sprites[0]->x, 30);
  EXPECT_EQ(sprites[0]->width, 4) << "the second create replaced the first";
  EXPECT_EQ(sprites[0]->kind, kSpriteLayerPicture);
  EXPECT_EQ(sprites[0]->scripted, 1);
  EXPECT_EQ(sprites[0]->playMode, 2);
  EXPECT_EQ(sprites[0]->visible, 1);
  EXPECT_EQ(sprites[1]->playMode, 0);
  EXPECT_EQ(sprites[1]->visible, 0);

  ASSERT_TRUE(
      kit.LoadAndRun("SpriteShow(3, 8)\nSpriteHide(3, 7)\nSpriteMove(3, 8, 5, 6)\n"
                     "SpriteMove(3, 8, 1)\nSpriteShow(3)\nSpriteDelete(3, 99)"));
  EXPECT_EQ(sprites[1]->visible, 1);
  EXPECT_EQ(sprites[0]->visible, 0);
  EXPECT_EQ(sprites[1]->x, 5);
  EXPECT_EQ(sprites[1]->y, 6);
  ASSERT_TRUE(kit.LoadAndRun("SpriteDelete(3, 7)"));
  ASSERT_EQ(Sprites().size(), 1u);
  EXPECT_EQ(Sprites()[0]->id, 8);

  // A pattern outside the table or a source without a layer: the old sprite of the id goes and
  // nothing takes its place.
  ASSERT_TRUE(
      kit.LoadAndRun("SpriteCreate(3, 8, 0, 0, 2, 5)\nSpriteCreate(3, 9, 0, 0, 77, 0)\n"
                     "SpriteCreate(3, 9, 0, 0, 2)\nSpriteCreate(99, 9, 0, 0, 2, 0)"));
  EXPECT_TRUE(Sprites().empty());
}

TEST_F(SpriteCommandsTest, MotionWaitEndsAtTheEndOfAOnceModeAndAtOnceOtherwise) {
  ASSERT_TRUE(kit.LoadAndRun("SpriteCreate(3, 1, 0, 0, 2, 0)\nSpriteCreate(3, 2, 0, 0, 2, 0)"));
  {
    RecursiveLockGuard guard(RenderLockGet());
    Sprite* backward = Sprites()[1];
    backward->playMode = 5;
    SpriteAnimationRestart(backward);
    ASSERT_EQ(backward->frameIndex, 2);
  }
  RunTicking("SpriteMotionWait(3, 2)");
  EXPECT_EQ(Sprites()[1]->frameIndex, 0);
  // Looping, missing, or too few arguments: no wait.
  EXPECT_LT(RunTicking("SpriteMotionWait(3, 1)\nSpriteMotionWait(3, 50)\nSpriteMotionWait(3)"),
            5000);

  // A once-forward sprite that is never ticked ends its wait at a request.
  {
    RecursiveLockGuard guard(RenderLockGet());
    Sprite* forward = Sprites()[0];
    forward->playMode = 4;
    SpriteAnimationRestart(forward);
  }
  std::thread quit([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SystemEnvironmentGet().quit_request = 1;
  });
  kit.LoadAndRun("SpriteMotionWait(3, 1)");  // the request ends the run too
  quit.join();
  SystemEnvironmentGet().quit_request = 0;
}

TEST_F(SpriteCommandsTest, LayerWaitsEndWithTheirAnimationOrAtARequestAndUseTheInput) {
  layer->transmittanceSpeed = 1;
  layer->transmittanceTarget = 100;
  RunTicking("GraphicTransmittanceScrollWait(3)");
  EXPECT_EQ(layer->transmittanceSpeed, 0);
  EXPECT_EQ(layer->transmittance, 100);

  // Nothing ticks the scroll: only the quit request ends the wait (at its next look, 100 ms at
  // most on an idle machine; the bound leaves room for a loaded one).
  layer->moveMode = 1;
  layer->moveBounds = {0, 0, 100, 0};
  GameWindow& window = GameWindowGet();
  window.decide_key.count++;
  window.left_button.count++;
  std::atomic<int64_t> asked{0};
  std::thread quit([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    asked = Clock::now().time_since_epoch().count();
    SystemEnvironmentGet().quit_request = 1;
  });
  kit.LoadAndRun("GraphicScrollWait(99, 3)");
  const auto ended = Clock::now().time_since_epoch().count();
  quit.join();
  SystemEnvironmentGet().quit_request = 0;
  EXPECT_LT(std::chrono::nanoseconds(ended - asked.load()), std::chrono::milliseconds(1000));
  EXPECT_FALSE(window.decide_key.Fresh());
  EXPECT_FALSE(window.left_button.Fresh());
  // A looping scroll is not waited for.
  layer->moveMode = 2;
  EXPECT_LT(RunTicking("GraphicScrollWait(3)\nGraphicScrollWait()"), 5000);
}

}  // namespace
}  // namespace tarn
