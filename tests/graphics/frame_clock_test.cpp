#include "graphics/frame_clock.h"

#include <gtest/gtest.h>

#include "display_test_window.h"
#include "shell/window_region.h"

namespace tarn {
namespace {

constexpr uint32_t kLongInterval = 60000;  // ticks come only when asked for

class FrameClockTest : public DisplayTestWindow {
 protected:
  Surface* picture = nullptr;

  void Open(Renderer renderer, uint32_t interval) {
    DisplayTestWindow::Open(renderer, 64, 48);
    GraphicLayer& layer = Layer(0);
    ASSERT_TRUE(SurfaceCreate(layer.image, 64, 48, 32));
    picture = &layer.image;
    FrameClockGet().interval = interval;
    ASSERT_TRUE(FrameClockStart());
  }

  void TearDown() override {
    DisplayTestWindow::TearDown();
    FrameClockGet().interval = kFrameClockInterval;
  }

  // A change of the picture under the render lock, as a handler makes it.
  void Paint(uint32_t rgb) {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t i = 0; i < 64 * 48; ++i) picture->colourPixels[i] = rgb;
    picture->tiles.clear();
    DirtyRectAll(Manager());
  }

  static uint64_t WaitForPresents(uint64_t count) {
    for (int i = 0; i < 5000 && PresenterPresentCount() < count; ++i) Sleep(1);
    return PresenterPresentCount();
  }
};

TEST_F(FrameClockTest, ChangeIsOnScreenWhenFrameWaitReturns) {
  for (Renderer renderer : {Renderer::Gdi, Renderer::Direct3D}) {
    Open(renderer, kLongInterval);
    // A tick nobody waited for leaves its frame-done signal behind; it must not pass for the
    // frame of the next request.
    FrameClock& clock = FrameClockGet();
    clock.tickEvent.Set();
    for (int i = 0; i < 5000 && !clock.frameDoneEvent.IsSet(); ++i) Sleep(1);
    for (uint32_t rgb : {0x00FF0000u, 0x000000FFu, 0x0000FF00u}) {
      Paint(rgb);
      FrameWait(FrameClockGet());
      const PresentedFrame frame = PresenterLastFrame();
      ASSERT_EQ(frame.pixels.size(), 64u * 48u);
      EXPECT_EQ(frame.pixels[100] & 0xFFFFFF, rgb);
    }
    TearDown();
  }
}

TEST_F(FrameClockTest, DrawingHeldFlagStopsPresentation) {
  Open(Renderer::Direct3D, kLongInterval);
  GameWindow& window = GameWindowGet();
  window.drawing_held = 1;
  const uint64_t before = PresenterPresentCount();
  Paint(0x00FFFFFF);
  EXPECT_FALSE(WindowUpdateLocked(window));
  FrameWait(FrameClockGet());
  EXPECT_EQ(PresenterPresentCount(), before);
  EXPECT_FALSE(DirtyRectEmpty(Manager().dirtyRect));  // kept for a later presentation
  window.drawing_held = 0;
  EXPECT_TRUE(WindowUpdateLocked(window));
  EXPECT_EQ(PresenterPresentCount(), before + 1);
  EXPECT_EQ(PresenterLastFrame().pixels[0] & 0xFFFFFF, 0x00FFFFFFu);
}

TEST_F(FrameClockTest, IdleGdiPresentsNothingWhileDirect3DPresentsEveryTick) {
  Open(Renderer::Gdi, kFrameClockInterval);
  Paint(0x00123456);
  FrameWait(FrameClockGet());
  const uint64_t shown = PresenterPresentCount();
  Sleep(200);
  EXPECT_EQ(PresenterPresentCount(), shown);
  TearDown();

  Open(Renderer::Direct3D, kFrameClockInterval);
  const uint64_t start = PresenterPresentCount();
  EXPECT_GE(WaitForPresents(start + 5), start + 5);
}

TEST_F(FrameClockTest, StopEndsTheThreadAndStartAgainWorks) {
  Open(Renderer::Gdi, kFrameClockInterval);
  FrameClockStop();
  EXPECT_FALSE(WorkerThreadRunning(FrameClockGet()));
  ASSERT_TRUE(FrameClockStart());
  Paint(0x00ABCDEF);
  FrameWait(FrameClockGet());
  EXPECT_EQ(PresenterLastFrame().pixels[0] & 0xFFFFFF, 0x00ABCDEFu);
}

TEST(WindowRegionTest, RunsOfPixelsOtherThanTheKeyFromTheBottomRowUp) {
  Window window;
  Surface& frame = window.composed_frame;
  ASSERT_TRUE(SurfaceCreate(frame, 5, 2, 32));
  // Rows from the top: the key is the bottom-left pixel, alpha bytes aside.
  const uint32_t key = 0x00102030;
  const uint32_t top[] = {key, 0x1, 0x1, key, 0x2};
  const uint32_t bottom[] = {key, 0xFF102030, 0x5, 0x5, 0x5};
  std::copy_n(top, 5, frame.Row(frame.colourPixels, 0));
  std::copy_n(bottom, 5, frame.Row(frame.colourPixels, 1));
  const auto region = WindowRegionBuild(window);
  ASSERT_NE(region, nullptr);
  ASSERT_EQ(region->rects.size(), 3u);
  const WindowRect expected[] = {{2, 1, 5, 2}, {1, 0, 3, 1}, {4, 0, 5, 1}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(region->rects[i].left, expected[i].left) << i;
    EXPECT_EQ(region->rects[i].top, expected[i].top) << i;
    EXPECT_EQ(region->rects[i].right, expected[i].right) << i;
  }
}

}  // namespace
}  // namespace tarn
