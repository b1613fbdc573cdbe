/*
 * Gives tests a window whose layers can be filled, presented and compared with a software
 * composition of the same layers. A test calls Open, fills the images of layers made by Layer, and
 * sets the result of Present against Software through ChannelDifference. Window, display state and
 * layers are shared by the process, so TearDown resets them, and a test may call it and then Open
 * again to change renderer.
 */
#pragma once

// The game window on the offscreen driver, presented through GDI or Direct3D rendering, with
// every present read back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite_array.h"
#include "platform/presenter.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

enum class Renderer { Gdi, Direct3D };

class DisplayTestWindow : public testing::Test {
 protected:
  // The size and the renderer choice are set before the window and device are created from them;
  // the last check confirms that the renderer asked for is the one in use.
  void Open(Renderer renderer, int32_t width = 640, int32_t height = 480) {
    setenv("XDG_RUNTIME_DIR", "/tmp", 0);
    ASSERT_TRUE(UiThreadInit());
    GameWindow& window = GameWindowGet();
    window.width = width;
    window.height = height;
    window.x = window.y = 0;
    ASSERT_TRUE(window.WindowCreate());
    DisplayStateGet().direct3D = renderer == Renderer::Direct3D;
    ASSERT_TRUE(Direct3DDeviceCreate(window.handle, width, height, false, false, false));
    ASSERT_EQ(Direct3DRendering(), renderer == Renderer::Direct3D);
    PresenterReadBackSet(true);
  }

  void TearDown() override {
    // Stopped before the render lock is taken: ticks need that lock, so waiting for the clock's
    // thread while holding it could block forever.
    FrameClockStop();
    GameWindow& window = GameWindowGet();
    {
      RecursiveLockGuard guard(RenderLockGet());
      Direct3DRelease();
      DisplayState& state = DisplayStateGet();
      state.direct3D = false;
      state.gameWindow = kNoWindow;
      state.fullScreenRequest = state.fullScreenApplied = 0;
      // A new manager drops every layer the test made, so references from Layer end here.
      window.layer_manager = std::make_unique<GraphicLayerManager>();
      window.drawing_held = 0;
    }
    window.WindowDestroy();
    SystemEnvironmentGet().quit_request = 0;
    PresenterReadBackSet(false);
    UiThreadShutdown();
  }

  GraphicLayerManager& Manager() { return *GameWindowGet().layer_manager; }

  GraphicLayer& Layer(int32_t number, double x = 0, double y = 0) {
    GraphicLayer& layer = *GraphicLayerCreate(Manager(), number);
    layer.visible = 1;
    layer.x = x;
    layer.y = y;
    return layer;
  }

  // Presents the whole window and gives what the presenter drew.
  PresentedFrame Present() {
    // Marks everything dirty, since GDI would otherwise redraw only the changed part.
    DirtyRectAll(Manager());
    EXPECT_TRUE(WindowUpdateLocked(GameWindowGet()));
    return PresenterLastFrame();
  }

  // The software composition of the same layers, rows from the top, 0x00RRGGBB.
  std::vector<uint32_t> Software() {
    const bool direct3d = DisplayStateGet().device;
    // Cleared while composing so that the layers take the software path, then restored for later
    // presents.
    DisplayStateGet().device = false;
    Surface frame;
    const GameWindow& window = GameWindowGet();
    SurfaceCreate(frame, window.width, window.height, 32);
    GraphicLayersComposeAll(Manager(), frame, {0, 0, window.width, window.height});
    DisplayStateGet().device = direct3d;
    std::vector<uint32_t> rows;
    for (int32_t y = 0; y < frame.height; ++y) {
      const uint32_t* row = frame.Row(frame.colourPixels, y);
      rows.insert(rows.end(), row, row + frame.width);
    }
    return rows;
  }
};

// The largest difference of one channel between the two pictures (alpha bytes ignored).
inline int ChannelDifference(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                             size_t* where = nullptr) {
  // One more than the largest possible channel difference, so pictures of unequal size fail every
  // tolerance.
  if (a.size() != b.size()) return 256;
  int worst = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    for (int shift : {0, 8, 16}) {
      const int d = std::abs(int((a[i] >> shift) & 0xFF) - int((b[i] >> shift) & 0xFF));
      // Strictly greater, so the first of equally bad pixels is reported; for identical pictures
      // the caller's position is left untouched.
      if (d > worst) {
        worst = d;
        if (where != nullptr) *where = i;
      }
    }
  }
  return worst;
}

}  // namespace tarn
