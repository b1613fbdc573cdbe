// Direct3D transitions on the offscreen driver, the frame clock stopped: at every sleep the test
// presents and reads the frame back.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "graphics/display_test_window.h"
#include "graphics/surface_tile.h"
#include "shell/random_range.h"
#include "transition_oracle.h"
#include "transition_test_kit.h"
#include "transitions/transition.h"

namespace tarn {
namespace {

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

class Direct3DTransitionTest : public DisplayTestWindow {
 protected:
  // The order matters: the old picture is painted and captured by a presentation before the new
  // one replaces it in the layer. Painting the new picture before Present would put it into the
  // screen copy, and no frame could then tell old from new.
  void SetUp() override {
    Open(Renderer::Direct3D, kWidth, kHeight);
    GraphicLayer& layer = Layer(0);
    ASSERT_TRUE(SurfaceCreate(layer.image, kWidth, kHeight, 32));
    picture = &layer.image;
    Paint(OldPixel);
    // The freeze: the old picture captured with the next presentation.
    Manager().captureRequest = 1;
    Present();
    ASSERT_EQ(DisplayStateGet().screenCopySurface.width, kWidth);
    Paint(NewPixel);
    GameWindowGet().drawing_held = 1;
    SystemEnvironment& e = SystemEnvironmentGet();
    e.transition_mode = 2;
    e.transition_wait_type = 0;
    TransitionClockSet(&clock);
  }

  void TearDown() override {
    // The clock is a member of this fixture, so the global pointer to it is cleared before the
    // fixture goes away.
    TransitionClockSet(nullptr);
    SystemEnvironmentGet().transition_wait_type = 0;
    GameWindowGet().cut_short_allowed = 0;
    DisplayTestWindow::TearDown();
  }

  void Paint(uint32_t (*pixel)(int32_t, int32_t)) {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) picture->Row(picture->colourPixels, y)[x] = pixel(x, y);
    }
    // The pixels were written behind the renderer's back: tiles cut from the earlier picture are
    // dropped and everything is marked dirty, so the next frame shows the new pixels.
    picture->tiles.clear();
    DirtyRectAll(Manager());
  }

  bool TransitionLayerLeft() { return GraphicLayerFind(Manager(), kTransitionLayer) != nullptr; }

  Surface* picture = nullptr;
  SteppedClock clock;
};

// The threshold shader: the old pixel stays where its mask value is not above the draw alpha.
uint32_t Threshold(uint32_t mask, double transmittance, int32_t x, int32_t y) {
  // The comparison includes equality, so a pixel whose mask equals the alpha still shows the old
  // picture. Alpha falls as transmittance rises, and pixels with high mask values change first.
  const uint32_t alpha = SurfaceTileAlphaOf(float(transmittance));
  return mask <= alpha ? OldPixel(x, y) : NewPixel(x, y);
}

TEST_F(Direct3DTransitionTest, ThresholdFramesAreExact) {
  struct Case {
    int32_t type;
    int32_t d;
    // Mask value of a pixel and transmittance of step s, from the formulas.
    uint32_t (*mask)(int32_t x, int32_t y);
    double (*transmittance)(int32_t s);
    int32_t steps;
  };
  // The mask sets the direction. Type 3 gives column 0 the value 255 and column 63 the value 3, so
  // it opens from the left; type 6 reaches 249 in row 47 and opens from the bottom; type 8 starts
  // at the right edge of each 16-column blind. The step counts follow from the sizes: 64 / 4 = 16
  // for type 3, 48 / 4 = 12 for type 6 and 320 / 16 = 20 for type 11.
  const Case cases[] = {
      {1, 50, [](int32_t x, int32_t y) { return uint32_t(15 * kDitherStep[x % 4][y % 4]); },
       [](int32_t s) { return 62.5 * s; }, 16},
      {3, 50, [](int32_t x, int32_t) { return uint32_t((kWidth - x) * 255 / kWidth); },
       // d = 50 at full quality: strips of 4 pixels, 25 ms each.
       [](int32_t s) { return std::min(1000.0, 1000.0 * s / (kWidth / 4)); }, kWidth / 4},
      {6, 50, [](int32_t, int32_t y) { return uint32_t(y * 255 / kHeight); },
       [](int32_t s) { return std::min(1000.0, 1000.0 * s / (kHeight / 4)); }, kHeight / 4},
      {8, 100, [](int32_t x, int32_t) { return uint32_t((x % 16) * 255 / 16); },
       [](int32_t s) { return 62.5 * s; }, 16},
      {11, 50,
       [](int32_t x, int32_t) {
         // Searches for the one pair with x = g - 17j. Since g is a multiple of 16, j is fixed by
         // x modulo 16: column 1 needs j = 15 and g = 256, which gives the mask 255 - 204 = 51.
         // For columns 0 to 63 g stays at or below 304, so the search succeeds before the final
         // return.
         for (int32_t g = 0; g < kWidth + 256; g += 16) {
           for (int32_t j = 0; j < 16; ++j) {
             if (g - 17 * j == x) return uint32_t(255 - g * 255 / (kWidth + 256));
           }
         }
         return 0u;
       },
       [](int32_t s) { return 1000.0 * 16 * s / (kWidth + 256); }, (kWidth + 256) / 16},
  };
  for (const Case& c : cases) {
    int n = 0;
    clock = SteppedClock();
    clock.on_sleep = [&](uint32_t) {
      const PresentedFrame frame = Present();
      // The first sleep is step 0, with transmittance 0; n then counts the sleeps, which is why
      // the failure text below uses n - 1.
      const double t = c.transmittance(n++);
      int wrong = 0;
      // Stops after three wrong pixels, so that a bad frame does not flood the log.
      for (int32_t y = 0; y < kHeight && wrong < 3; ++y) {
        for (int32_t x = 0; x < kWidth && wrong < 3; ++x) {
          const uint32_t want = Threshold(c.mask(x, y), t, x, y);
          const uint32_t got = frame.pixels[size_t(y) * kWidth + x] & 0xFFFFFF;
          if (got != want) {
            ++wrong;
            ADD_FAILURE() << "type " << c.type << " step " << n - 1 << " at " << x << ", " << y
                          << ": " << std::hex << got << " not " << want;
          }
        }
      }
    };
    EXPECT_TRUE(TransitionRun(GameWindowGet(), c.type, c.d, nullptr));
    EXPECT_EQ(n, c.steps) << c.type;
    EXPECT_FALSE(TransitionLayerLeft());
    // Afterwards the new picture, whole.
    EXPECT_LE(ChannelDifference(Present().pixels, Software()), 0) << c.type;
    // A transition ends early once the hold is released, so it is set again for the next case. The
    // screen copy from SetUp serves all the cases.
    GameWindowGet().drawing_held = 1;
  }
}

TEST_F(Direct3DTransitionTest, FadesBlendWithinTwo) {
  for (int32_t wait_type : {0, 2}) {
    SystemEnvironmentGet().transition_wait_type = wait_type;
    clock = SteppedClock();
    int n = 0;
    clock.on_sleep = [&](uint32_t) {
      const PresentedFrame frame = Present();
      ++n;
      // Level form at d = 100: 32 levels; the timed form: level k due at k x d / 256.
      const double t = wait_type == 0 ? n * 1000.0 / 33 : [&] {
        // Finds the first level not yet due. At 0 ms that is level 1, due at 1000 / 256 = 3 ms,
        // with t = 1000 / 257, about 3.9; at 3 ms it is level 2. The 1000 ms are those passed to
        // TransitionRun for wait type 2.
        int k = 1;
        while ((k * 1000) / 256 <= int(clock.Elapsed())) ++k;
        return k * 1000.0 / 257;
      }();
      // The old picture's share of the blend; the new one gets the rest.
      const double a = SurfaceTileAlphaOf(float(t)) / 255.0;
      int worst = 0;
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          const uint32_t got = frame.pixels[size_t(y) * kWidth + x];
          for (int shift : {0, 8, 16}) {
            const double o = (OldPixel(x, y) >> shift) & 0xFF, f = (NewPixel(x, y) >> shift) & 0xFF;
            const int want = int(std::lround(o * a + f * (1 - a)));
            worst = std::max(worst, std::abs(want - int((got >> shift) & 0xFF)));
          }
        }
      }
      // Each colour channel may be off by two, which leaves room for rounding in the blend.
      EXPECT_LE(worst, 2) << "wait " << wait_type << " sleep " << n;
    };
    EXPECT_TRUE(TransitionRun(GameWindowGet(), 2, wait_type == 0 ? 100 : 1000, nullptr));
    // With wait type 0 the 32 levels use n / 33, so neither the whole old nor the whole new
    // picture counts as a level.
    EXPECT_EQ(n, wait_type == 0 ? 32 : 256);
    EXPECT_FALSE(TransitionLayerLeft());
    GameWindowGet().drawing_held = 1;
  }
}

TEST_F(Direct3DTransitionTest, NoLayerLeftAfterQuitOrCutShort) {
  for (bool quit : {true, false}) {
    clock = SteppedClock();
    GameWindowGet().cut_short_allowed = 1;
    // Both causes arise during the first sleep, so a count of exactly one sleep shows that the run
    // notices them before it sleeps again.
    clock.on_sleep = [&](uint32_t) {
      if (quit) {
        SystemEnvironmentGet().quit_request = 1;
      } else {
        GameWindowGet().left_button.ButtonDown();
      }
    };
    EXPECT_TRUE(TransitionRun(GameWindowGet(), 1, 50, nullptr));
    EXPECT_EQ(clock.sleeps.size(), 1u);
    EXPECT_FALSE(TransitionLayerLeft());
    // Request and button press are global state; left in place, they could end the next run too.
    SystemEnvironmentGet().quit_request = 0;
    GameWindowGet().left_button.Consume();
    GameWindowGet().drawing_held = 1;
  }
}

TEST_F(Direct3DTransitionTest, WithoutAScreenCopyTheNewPictureComesAtOnce) {
  // Without the copy there is no old picture to blend from. The run still reports true, but it
  // takes no sleep and leaves no layer.
  DisplayStateGet().screenCopySurface = {};
  for (int32_t type : {1, 2, 5, 9, 13}) {
    EXPECT_TRUE(TransitionRun(GameWindowGet(), type, 50, nullptr));
    EXPECT_TRUE(clock.sleeps.empty());
    EXPECT_FALSE(TransitionLayerLeft());
    EXPECT_LE(ChannelDifference(Present().pixels, Software()), 0);
  }
}

// Types drawn on the CPU in Direct3D rendering: every read-back frame is the software oracle's.
TEST_F(Direct3DTransitionTest, CpuFramesMixOldAndNewAsTheOracleSays) {
  const Case cases[] = {{15, 0, 2, 50, {}, kWidth, kHeight},
                        {18, 2, 2, 600, {}, kWidth, kHeight},
                        {20, 0, 2, 10, {}, kWidth, kHeight, 5},
                        {21, 0, 2, 100, {}, kWidth, kHeight},
                        {27, 0, 2, 100, {}, kWidth, kHeight}};
  for (const Case& c : cases) {
    SystemEnvironmentGet().transition_wait_type = c.wait_type;
    // The generator gets the seed just before the run, and the oracle gets the same seed inside
    // its case, so that random choices can be compared.
    RandomSeedSet(c.seed);
    const Oracle oracle(c, kWidth, kHeight);
    clock = SteppedClock();
    int n = 0;
    clock.on_sleep = [&](uint32_t) {
      // Reads the frame the transition itself presented. Calling Present here would draw the
      // layers instead of the mix made on the CPU.
      const PresentedFrame frame = PresenterLastFrame();
      // Guards the indexing below; a failed ASSERT leaves only this callback, and the transition
      // goes on.
      ASSERT_EQ(frame.pixels.size(), size_t(kWidth) * kHeight);
      const int32_t step = oracle.StepAtSleep(n, clock.Elapsed());
      ExpectFrame(
          oracle, step, kWidth, kHeight,
          [&](int32_t x, int32_t y) { return frame.pixels[size_t(y) * kWidth + x]; },
          "type " + std::to_string(c.type) + " sleep " + std::to_string(n));
      ++n;
    };
    EXPECT_TRUE(TransitionRun(GameWindowGet(), c.type, c.duration, nullptr));
    EXPECT_GT(n, 0);
    // Afterwards the layers again, and the old picture ready for the next one.
    EXPECT_LE(ChannelDifference(Present().pixels, Software()), 0) << c.type;
    Paint(OldPixel);
    // The same order as in SetUp: the presentation has to come before the new picture is painted.
    Manager().captureRequest = 1;
    Present();
    Paint(NewPixel);
    GameWindowGet().drawing_held = 1;
  }
}

TEST_F(Direct3DTransitionTest, SlidePositionsReadBackExactly) {
  for (int32_t type : {29, 32}) {
    clock = SteppedClock();
    int32_t last = -1;
    clock.on_sleep = [&](uint32_t) {
      const PresentedFrame frame = Present();
      // Position k is due at k x d / D; the sleep before it shows position k.
      int32_t k = 0;
      // With 64 columns in 1000 ms, position 1 is due at 15 ms and position 2 at 31 ms. A sleep at
      // 0 ms therefore shows position 1, and one at 15 ms position 2.
      const int32_t travel = type == 29 ? kWidth : kHeight;
      while (int64_t(k) * 1000 / travel <= int64_t(clock.Elapsed())) ++k;
      // Strictly greater: a sleep that brought no new position would be a wasted frame.
      EXPECT_GT(k, last);
      last = k;
      int wrong = 0;
      for (int32_t y = 0; y < kHeight && wrong < 3; ++y) {
        for (int32_t x = 0; x < kWidth && wrong < 3; ++x) {
          // Type 29 moves the old picture left and type 32 moves it down. The new picture stays
          // still and appears where the source falls outside: at k = 3, columns 61 to 63 or rows 0
          // to 2.
          const int32_t sx = type == 29 ? x + k : x, sy = type == 29 ? y : y - k;
          const bool old = sx < kWidth && sy >= 0;
          const uint32_t want = old ? OldPixel(sx, sy) : NewPixel(x, y);
          if ((frame.pixels[size_t(y) * kWidth + x] & 0xFFFFFF) != want) {
            ++wrong;
            ADD_FAILURE() << type << " position " << k << " at " << x << ", " << y;
          }
        }
      }
    };
    EXPECT_TRUE(TransitionRun(GameWindowGet(), type, 1000, nullptr));
    EXPECT_GT(last, 0);
    EXPECT_FALSE(TransitionLayerLeft());
    GameWindowGet().drawing_held = 1;
  }
  // Cut short: no layer left either.
  clock = SteppedClock();
  GameWindowGet().cut_short_allowed = 1;
  clock.on_sleep = [&](uint32_t) { GameWindowGet().decide_key.KeyDown(); };
  EXPECT_TRUE(TransitionRun(GameWindowGet(), 30, 1000, nullptr));
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_FALSE(TransitionLayerLeft());
  GameWindowGet().decide_key.Up();
  GameWindowGet().decide_key.Consume();
}

}  // namespace
}  // namespace tarn
