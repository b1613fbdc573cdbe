#pragma once

// A game window with two known pictures and a clock that the test steps: every sleep of a
// transition is a moment at which the test looks at the frame.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/surface.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"
#include "transitions/transition_clock.h"

namespace tarn {

// Time moves only when a transition sleeps or yields.
class SteppedClock : public TransitionClock {
 public:
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override {
    sleeps.push_back(ms);
    if (on_sleep) on_sleep(ms);
    now += ms + late_by;
  }
  void Yield() override {
    ++yields;
    if (on_yield) on_yield();
    now += yield_advance;
  }
  // Milliseconds since the clock was made.
  uint32_t Elapsed() const { return now - kStart; }

  static constexpr uint32_t kStart = 0xFFFFF000;  // the 32-bit clock wraps during the run
  uint32_t now = kStart;
  uint32_t late_by = 0;
  uint32_t yield_advance = 1;
  int yields = 0;
  std::vector<uint32_t> sleeps;
  std::function<void(uint32_t)> on_sleep;
  std::function<void()> on_yield;
};

// Ramps in every channel, rising in the old picture and falling in the new one, so that a
// difference of either sign shows how it was rounded.
inline uint32_t OldPixel(int32_t x, int32_t y) {
  return uint32_t((x * 3 + y) & 0xFF) | uint32_t((y * 5 + 7) & 0xFF) << 8 |
         uint32_t((x + y * 2) & 0xFF) << 16;
}
inline uint32_t NewPixel(int32_t x, int32_t y) {
  return uint32_t(255 - ((x * 2 + y * 3) & 0xFF)) | uint32_t(255 - ((x * 7) & 0xFF)) << 8 |
         uint32_t((200 + x - y) & 0xFF) << 16;
}

// The old + floor((new - old) x w / 256) of every channel.
inline uint32_t Blend(uint32_t old, uint32_t fresh, int64_t w) {
  uint32_t out = 0;
  for (int shift : {0, 8, 16}) {
    const int64_t o = (old >> shift) & 0xFF, n = (fresh >> shift) & 0xFF;
    const int64_t d = (n - o) * w;
    const int64_t q = d >= 0 ? d / 256 : -((-d + 255) / 256);
    out |= uint32_t(o + q) << shift;
  }
  return out;
}

class TransitionWindowTest : public testing::Test {
 protected:
  void SetUp() override { WindowOpen(80, 40); }

  void WindowOpen(int32_t width, int32_t height) {
    GameWindow& w = window();
    w.destroyed = 0;  // a Direct3D test before may have destroyed the window's handle
    w.width = width;
    w.height = height;
    ASSERT_TRUE(SurfaceCreate(w.shown_image, width, height, 32));
    ASSERT_TRUE(SurfaceCreate(w.composed_frame, width, height, 32));
    ASSERT_TRUE(SurfaceCreate(w.spare_image, width, height, 32));
    w.layer_manager = std::make_unique<GraphicLayerManager>();
    GraphicLayer& layer = *GraphicLayerCreate(*w.layer_manager, 0);
    ASSERT_TRUE(SurfaceCreate(layer.image, width, height, 32));
    layer.visible = 1;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        w.shown_image.Row(w.shown_image.colourPixels, y)[x] = OldPixel(x, y);
        // Strips that reach past the rectangle show what the composed frame holds there.
        w.composed_frame.Row(w.composed_frame.colourPixels, y)[x] = NewPixel(x, y);
        layer.image.Row(layer.image.colourPixels, y)[x] = NewPixel(x, y);
      }
    }
    SystemEnvironment& e = SystemEnvironmentGet();
    e.transition_mode = 2;
    e.transition_wait_type = 0;
    e.transition_skip = 0;
    e.quit_request = 0;
    w.cut_short_allowed = 0;
    w.drawing_held = 0;
    TransitionClockSet(&clock);
  }

  void TearDown() override {
    TransitionClockSet(nullptr);
    GameWindow& w = window();
    w.layer_manager = std::make_unique<GraphicLayerManager>();
    SurfaceRelease(w.shown_image);
    SurfaceRelease(w.composed_frame);
    SurfaceRelease(w.spare_image);
    w.drawing_held = 0;
    w.cut_short_allowed = 0;
    SystemEnvironment& e = SystemEnvironmentGet();
    e.transition_mode = 2;
    e.transition_wait_type = 0;
    e.transition_skip = 0;
    e.quit_request = 0;
  }

  static GameWindow& window() { return GameWindowGet(); }
  static uint32_t Shown(int32_t x, int32_t y) {
    const Surface& s = window().shown_image;
    return s.Row(s.colourPixels, y)[x] & 0xFFFFFF;
  }

  SteppedClock clock;
};

}  // namespace tarn
