// Rule-image transitions: at every sleep the frame is the one the rule and the level give.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/display_test_window.h"
#include "graphics/surface_tile.h"
#include "transition_test_kit.h"
#include "transitions/transition.h"

namespace tarn {
namespace {

// A rule picture of any size: a grey ramp along x, or colours whose mean differs from blue.
void RuleMake(Surface& rule, int32_t width, int32_t height, bool coloured) {
  ASSERT_TRUE(SurfaceCreate(rule, width, height, 32));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      // The max keeps a rule one pixel wide from dividing by zero. Adding y shifts the ramp in
      // each row and wraps: at width 80, row 1 starts at 1 and ends on 0.
      const uint32_t v = uint32_t((x * 255 / std::max(1, width - 1) + y) & 0xFF);
      // Blue and green add up to 255, so the mean is (255 + red) / 3: for v = 10 it is 95 while
      // blue is 10, and reading the one for the other would show.
      rule.Row(rule.colourPixels, y)[x] =
          coloured ? (v | ((255 - v) << 8) | (((v * 3) & 0xFF) << 16)) : v * 0x010101u;
    }
  }
}

// What the software path takes as the rule value of a window pixel.
uint32_t RuleValue(const Surface& rule, int32_t x, int32_t y) {
  // The rule is not stretched; window pixels beyond it count as 0, the value that turns last.
  if (x >= rule.width || y >= rule.height) return 0;
  const uint32_t p = rule.Row(rule.colourPixels, y)[x];
  return ((p & 0xFF) + ((p >> 8) & 0xFF) + ((p >> 16) & 0xFF)) / 3;
}

// The level drawn last when the routine sleeps at `elapsed`: the first one still ahead.
int32_t LevelAt(uint32_t d, uint32_t elapsed) {
  // Level k is due at k * d / 256, rounded down. With d = 1000, levels 1 and 2 are due at 3 and 7,
  // so elapsed 0 gives 1 and elapsed 3 gives 2; once all 256 are due the result is 257.
  int32_t k = 1;
  while (k <= 256 && (int64_t(k) * d >> 8) <= int64_t(elapsed)) ++k;
  return k;
}

// High rule values turn first. In the hard kind value 200 turns at k = 55. In the soft kind a
// pixel blends over about 128 levels: value 255 reaches the full weight 256 at k = 128, where
// value 0 only begins with weight 1.
uint32_t RuleExpected(bool soft, uint32_t value, int32_t k, int32_t x, int32_t y) {
  const uint32_t old = OldPixel(x, y), fresh = NewPixel(x, y);
  if (!soft) return value + uint32_t(k) >= 255 ? fresh : old;
  return Blend(old, fresh, std::clamp(int32_t(value) + 2 * k - 255, 0, 256));
}

class UserTransitionTest : public TransitionWindowTest {};

TEST_F(UserTransitionTest, EveryFrameFollowsTheRule) {
  struct Case {
    int32_t kind;
    int32_t rule_width, rule_height;
    bool coloured;
    int32_t d;
    TransitionRect rect;  // right 0: whole window
  };
  const Case cases[] = {
      {1, 80, 40, false, 1000, {}}, {2, 80, 40, false, 1000, {5, 3, 70, 37}},
      {1, 80, 40, true, 700, {}},   {2, 80, 40, true, 500, {}},
      {1, 30, 20, false, 600, {}},  {2, 200, 90, true, 900, {}},
      {2, 1, 1, false, 300, {}},
  };
  for (const Case& c : cases) {
    const std::string name = "kind " + std::to_string(c.kind) + " rule " +
                             std::to_string(c.rule_width) + "x" + std::to_string(c.rule_height);
    // Each case gets a newly opened window, so what SetUp or the case before left is released
    // first. Resetting the clock also drops the old callback with its references to that
    // iteration's locals; late_by has to be set after the reset.
    TearDown();
    clock = SteppedClock();
    clock.late_by = 2;  // some levels come late and are left out
    WindowOpen(80, 40);
    Surface rule;
    RuleMake(rule, c.rule_width, c.rule_height, c.coloured);
    const TransitionRect r = c.rect.right == 0 ? TransitionRect{0, 0, 80, 40} : c.rect;
    int n = 0;
    clock.on_sleep = [&](uint32_t) {
      const int32_t k = LevelAt(uint32_t(c.d), clock.Elapsed());
      int wrong = 0;
      for (int32_t y = 0; y < 40 && wrong < 3; ++y) {
        for (int32_t x = 0; x < 80 && wrong < 3; ++x) {
          const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
          const uint32_t want =
              in ? RuleExpected(c.kind == 2, RuleValue(rule, x, y), k, x, y) : OldPixel(x, y);
          if (Shown(x, y) != want) {
            ++wrong;
            ADD_FAILURE() << name << " level " << k << " at " << x << ", " << y << ": " << std::hex
                          << Shown(x, y) << " not " << want;
          }
        }
      }
      ++n;
    };
    EXPECT_TRUE(
        UserTransitionRun(window(), c.kind, rule, c.d, c.rect.right == 0 ? nullptr : &c.rect))
        << name;
    EXPECT_GT(n, 50) << name;
    EXPECT_LE(clock.Elapsed(), uint32_t(c.d) + 3) << name;
    // The rectangle limits only the frames on the way: at the end the whole window is new, outside
    // it too.
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 80; ++x) ASSERT_EQ(Shown(x, y), NewPixel(x, y)) << name;
    }
  }
}

// No case may sleep, and each must still leave the new picture whatever the return value: a
// negative time counts as success, a rule without pixels or another kind as failure.
TEST_F(UserTransitionTest, WhatGivesTheNewPictureAtOnce) {
  Surface rule, empty;
  RuleMake(rule, 80, 40, false);
  struct Case {
    const char* what;
    int32_t kind;
    const Surface* rule;
    int32_t d;
    bool result;
  };
  const Case cases[] = {{"negative time", 1, &rule, -5, true},
                        {"no rule pixels", 2, &empty, 1000, false},
                        {"other kind", 3, &rule, 1000, false}};
  for (const Case& c : cases) {
    TearDown();
    clock = SteppedClock();
    WindowOpen(80, 40);
    EXPECT_EQ(UserTransitionRun(window(), c.kind, *c.rule, c.d, nullptr), c.result) << c.what;
    EXPECT_TRUE(clock.sleeps.empty()) << c.what;
    EXPECT_EQ(Shown(40, 20), NewPixel(40, 20)) << c.what;
  }
}

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

class Direct3DUserTransitionTest : public DisplayTestWindow {
 protected:
  void SetUp() override {
    Open(Renderer::Direct3D, kWidth, kHeight);
    GraphicLayer& layer = Layer(0);
    ASSERT_TRUE(SurfaceCreate(layer.image, kWidth, kHeight, 32));
    picture = &layer.image;
    TransitionClockSet(&clock);
  }
  // The clock is unhooked first because it is a member of this fixture, and the pointer set in
  // SetUp must not outlive it.
  void TearDown() override {
    TransitionClockSet(nullptr);
    GameWindowGet().cut_short_allowed = 0;
    DisplayTestWindow::TearDown();
  }
  // The order matters: the capture is requested and presented while the layer still holds the old
  // picture, and only then is the new one painted.
  void Freeze() {
    Paint(OldPixel);
    Manager().captureRequest = 1;
    Present();
    Paint(NewPixel);
    GameWindowGet().drawing_held = 1;
  }
  void Paint(uint32_t (*pixel)(int32_t, int32_t)) {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) picture->Row(picture->colourPixels, y)[x] = pixel(x, y);
    }
    picture->tiles.clear();
    DirtyRectAll(Manager());
  }
  Surface* picture = nullptr;
  SteppedClock clock;
};

// The threshold shaders on the rule's blue channel: hard exact, soft within 2.
TEST_F(Direct3DUserTransitionTest, ReadBackFollowsTheRule) {
  Surface rule;
  RuleMake(rule, 50, 60, true);  // narrower and taller than the window
  for (int32_t kind : {1, 2}) {
    Freeze();
    clock = SteppedClock();
    int n = 0;
    clock.on_sleep = [&](uint32_t) {
      const PresentedFrame frame = Present();
      const int32_t k = LevelAt(1000, clock.Elapsed());  // set before its sleep
      const uint32_t alpha = SurfaceTileAlphaOf(float(k * 1000.0 / 257));
      int worst = 0;
      for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
          // Only x needs the check, as the rule is 60 high and the window 48.
          const uint32_t blue = x < rule.width ? rule.Row(rule.colourPixels, y)[x] & 0xFF : 0;
          // opacity is the share of the old picture. With alpha 100 and blue 50 the hard kind is
          // still fully old, while the soft one is at (200 - 50) / 255, about 0.59.
          const double opacity = kind == 1 ? (blue <= alpha ? 1.0 : 0.0)
                                           : std::clamp((2.0 * alpha - blue) / 255.0, 0.0, 1.0);
          const uint32_t got = frame.pixels[size_t(y) * kWidth + x];
          for (int shift : {0, 8, 16}) {
            const double o = (OldPixel(x, y) >> shift) & 0xFF, f = (NewPixel(x, y) >> shift) & 0xFF;
            const int want = int(std::lround(o * opacity + f * (1 - opacity)));
            const int diff = std::abs(want - int((got >> shift) & 0xFF));
            worst = std::max(worst, diff);
          }
        }
      }
      EXPECT_LE(worst, kind == 1 ? 0 : 2) << "kind " << kind << " level " << k;
      ++n;
    };
    EXPECT_TRUE(UserTransitionRun(GameWindowGet(), kind, rule, 1000, nullptr));
    EXPECT_GT(n, 200);
    EXPECT_EQ(GraphicLayerFind(Manager(), kTransitionLayer), nullptr);
  }
  // Cut short: no layer left.
  Freeze();
  clock = SteppedClock();
  GameWindowGet().cut_short_allowed = 1;
  // The press comes during the first sleep, so a count of exactly one sleep shows that the run
  // ended there.
  clock.on_sleep = [&](uint32_t) { GameWindowGet().left_button.ButtonDown(); };
  EXPECT_TRUE(UserTransitionRun(GameWindowGet(), 2, rule, 1000, nullptr));
  EXPECT_EQ(clock.sleeps.size(), 1u);
  EXPECT_EQ(GraphicLayerFind(Manager(), kTransitionLayer), nullptr);
  // Uses up the press so that it is not left over for a later test.
  GameWindowGet().left_button.Consume();
}

}  // namespace
}  // namespace tarn
