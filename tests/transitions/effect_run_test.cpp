// Screen shakes: the offsets at each moment, the black border in software, the camera in
// Direct3D, and the picture back in place afterwards.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/display_test_window.h"
#include "transition_test_kit.h"
#include "transitions/transition.h"

namespace tarn {
namespace {

struct Offset {
  int32_t x, y;
  bool operator==(const Offset&) const = default;
};

// The offset the shown image is drawn at, or {-1, -1} when it is no shifted old picture with a
// black border.
Offset ShownOffset(const std::vector<Offset>& candidates) {
  const GameWindow& w = GameWindowGet();
  for (const Offset& o : candidates) {
    bool match = true;
    for (int32_t y = 0; y < w.height && match; ++y) {
      for (int32_t x = 0; x < w.width && match; ++x) {
        const int32_t sx = x - o.x, sy = y - o.y;
        const bool inside = sx >= 0 && sx < w.width && sy >= 0 && sy < w.height;
        const Surface& s = w.shown_image;
        match = (s.Row(s.colourPixels, y)[x] & 0xFFFFFF) == (inside ? OldPixel(sx, sy) : 0u);
      }
    }
    if (match) return o;
  }
  return {-1, -1};
}

class EffectRunTest : public TransitionWindowTest {};

TEST_F(EffectRunTest, SoftwareOffsetsPerStep) {
  struct Case {
    int32_t type, period, amplitude, wait_type;
    std::vector<Offset> offsets;  // at each sleep
    uint32_t sleep;
  };
  // Jitter with amplitude 7: type 5 has A = 3, B = 1; type 6 A = 7, B = 3.
  auto jitter = [](int32_t a, int32_t b) {
    return std::vector<Offset>{{-a, -a}, {a, -a},  {-a, a}, {a, a},  {-b, -b}, {a, a},
                               {a, -a},  {-a, -a}, {-a, b}, {0, -a}, {-b, a},  {a, -a}};
  };
  const Case cases[] = {
      {1, -1, 5, 0, {{0, 5}, {0, -5}, {0, 5}, {0, -5}}, 100},
      {2, 30, 3, 0, {{3, 0}, {-3, 0}, {3, 0}, {-3, 0}}, 30},
      {3, 20, -4, 0, {{-4, 4}, {4, -4}, {-4, 4}, {4, -4}}, 20},
      {4, 400, 2, 1, {{2, 2}, {-2, -2}, {2, 2}, {-2, -2}}, 100},
      {5, -1, 7, 0, jitter(3, 1), 50},
      {6, 120, 7, 1, jitter(7, 3), 10},
  };
  for (const Case& c : cases) {
    const std::string name = "type " + std::to_string(c.type);
    TearDown();
    clock = SteppedClock();
    WindowOpen(80, 40);
    SystemEnvironmentGet().transition_wait_type = c.wait_type;
    std::vector<Offset> seen;
    clock.on_sleep = [&](uint32_t) {
      EXPECT_EQ(window().drawing_held, 1) << name;
      seen.push_back(ShownOffset({c.offsets[seen.size() % c.offsets.size()]}));
    };
    EXPECT_TRUE(EffectRun(window(), c.type, c.period, c.amplitude)) << name;
    EXPECT_EQ(seen, c.offsets) << name;
    EXPECT_EQ(clock.sleeps, std::vector<uint32_t>(c.offsets.size(), c.sleep)) << name;
    EXPECT_EQ(ShownOffset({{0, 0}}), (Offset{0, 0})) << name;  // back in place
    EXPECT_EQ(window().drawing_held, 0) << name;
  }
}

TEST_F(EffectRunTest, ShortPeriodsAndOutsizedAmplitudes) {
  // With "TransitionWaitType" 1 and no period the half-periods take no time at all.
  SystemEnvironmentGet().transition_wait_type = 1;
  EXPECT_TRUE(EffectRun(window(), 1, -1, 5));
  EXPECT_TRUE(clock.sleeps.empty());
  SystemEnvironmentGet().transition_wait_type = 0;
  // An amplitude past the window moves the whole picture out: black frames, nothing written
  // outside them.
  int black = 0;
  clock.on_sleep = [&](uint32_t) {
    bool all = true;
    for (int32_t y = 0; y < 40; ++y) {
      for (int32_t x = 0; x < 80; ++x) all = all && Shown(x, y) == 0;
    }
    black += all;
  };
  for (int32_t a : {INT32_MIN, INT32_MAX}) EXPECT_TRUE(EffectRun(window(), 4, 1, a));
  EXPECT_EQ(black, 8);
  EXPECT_EQ(ShownOffset({{0, 0}}), (Offset{0, 0}));
}

TEST_F(EffectRunTest, NothingShakesWhenSkippedOrUnknown) {
  for (int32_t type : {0, 7, -1}) EXPECT_FALSE(EffectRun(window(), type, -1, 5)) << type;
  SystemEnvironmentGet().transition_skip = 1;
  EXPECT_FALSE(EffectRun(window(), 1, -1, 5));
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(window().drawing_held, 0);
  window().layer_manager.reset();
  EXPECT_FALSE(EffectRun(window(), 1, -1, 5));
}

constexpr int32_t kWidth = 64;
constexpr int32_t kHeight = 48;

class Direct3DEffectTest : public DisplayTestWindow {};

TEST_F(Direct3DEffectTest, TheCameraMovesAndComesBack) {
  Open(Renderer::Direct3D, kWidth, kHeight);
  GraphicLayer& layer = Layer(0);
  ASSERT_TRUE(SurfaceCreate(layer.image, kWidth, kHeight, 32));
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x)
      layer.image.Row(layer.image.colourPixels, y)[x] = OldPixel(x, y);
  }
  SteppedClock clock;
  TransitionClockSet(&clock);
  std::vector<Offset> cameras;
  int shifted = 0;
  clock.on_sleep = [&](uint32_t ms) {
    GraphicLayerManager& m = Manager();
    cameras.push_back({int32_t(m.cameraX), int32_t(m.cameraY)});
    EXPECT_EQ(m.cameraZ, 0.0f);
    if (ms != 15) return;
    // +y moves the Direct3D picture up: row y shows the picture's row y + dy.
    const PresentedFrame frame = Present();
    const int32_t dy = int32_t(m.cameraY);
    bool match = true;
    for (int32_t y = 0; y < kHeight && match; ++y) {
      for (int32_t x = 0; x < kWidth && match; ++x) {
        const int32_t sy = y + dy;
        const uint32_t want = sy >= 0 && sy < kHeight ? OldPixel(x, sy) : 0u;
        match = (frame.pixels[size_t(y) * kWidth + x] & 0xFFFFFF) == want;
      }
    }
    shifted += match;
  };
  EXPECT_TRUE(EffectRun(GameWindowGet(), 1, -1, 5));
  const std::vector<Offset> expected = {{0, 5}, {0, 5}, {0, -5}, {0, -5},
                                        {0, 5}, {0, 5}, {0, -5}, {0, -5}};
  EXPECT_EQ(cameras, expected);
  EXPECT_EQ(clock.sleeps, (std::vector<uint32_t>{15, 85, 15, 85, 15, 85, 15, 85}));
  EXPECT_EQ(shifted, 4);
  EXPECT_EQ(Manager().cameraX, 0.0f);
  EXPECT_EQ(Manager().cameraY, 0.0f);
  EXPECT_EQ(Manager().cameraZ, 0.0f);
  TransitionClockSet(nullptr);
}

}  // namespace
}  // namespace tarn
