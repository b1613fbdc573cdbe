#include "graphics/frame_clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "display_test_window.h"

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

  // FrameWait gives up after one interval; on a busy machine the frame may come later. A tick
  // holds the render lock throughout, so a dirty rectangle found empty under it has been shown.
  void PresentedWait() {
    for (int i = 0; i < 5000; ++i) {
      FrameWait(FrameClockGet());
      RecursiveLockGuard guard(RenderLockGet());
      if (DirtyRectEmpty(Manager().dirtyRect)) return;
    }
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
  {
    // A tick holds the render lock throughout: one under way when the flag was set ends here.
    RecursiveLockGuard settled(RenderLockGet());
  }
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
  PresentedWait();
  const uint64_t shown = PresenterPresentCount();
  Sleep(200);
  EXPECT_EQ(PresenterPresentCount(), shown);
  TearDown();

  Open(Renderer::Direct3D, kFrameClockInterval);
  const uint64_t start = PresenterPresentCount();
  EXPECT_GE(WaitForPresents(start + 5), start + 5);
}

std::atomic<uint64_t> ticks{0};
std::atomic<GraphicLayer*> watched{nullptr};
std::atomic<double> first_x{-1};

void TickCount(std::chrono::nanoseconds) {
  ++ticks;
  GraphicLayer* layer = watched;
  if (layer != nullptr && layer->moveMode != 0 && first_x < 0) first_x = layer->x;
}

class FrameClockIdleTest : public FrameClockTest {
 protected:
  void SetUp() override {
    ticks = 0;
    watched = nullptr;
    first_x = -1;
    FrameClockGet().tickObserver = TickCount;
  }
  void TearDown() override {
    FrameClockGet().tickObserver = nullptr;
    watched = nullptr;
    FrameClockTest::TearDown();
  }
  static bool WaitForIdle() {
    for (int i = 0; i < 10000 && !FrameClockGet().idle; ++i) Sleep(1);
    return FrameClockGet().idle;
  }
};

TEST_F(FrameClockIdleTest, GdiClockSleepsUntilAnotherThreadChangesSomething) {
  Open(Renderer::Gdi, kFrameClockInterval);
  Paint(0x00123456);
  ASSERT_TRUE(WaitForIdle());
  const uint64_t asleep = ticks;
  Sleep(200);
  EXPECT_EQ(ticks, asleep);
  // No FrameWait: the change alone wakes the clock, which presents it.
  const uint64_t shown = PresenterPresentCount();
  Paint(0x00ABCDEF);
  EXPECT_GT(WaitForPresents(shown + 1), shown);
  EXPECT_EQ(PresenterLastFrame().pixels[0] & 0xFFFFFF, 0x00ABCDEFu);
}

TEST_F(FrameClockIdleTest, AScrollStartedDuringTheSleepStartsFromItsStart) {
  Open(Renderer::Gdi, kFrameClockInterval);
  ASSERT_TRUE(WaitForIdle());
  Sleep(300);
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer& layer = *GraphicLayerFind(Manager(), 0);
    layer.moveSpeedX = 1.0;  // a pixel a millisecond
    layer.moveBounds = {0, 0, 100000, 0};
    layer.moveMode = 1;
    watched = &layer;
  }
  for (int i = 0; i < 10000 && first_x < 0; ++i) Sleep(1);
  ASSERT_GE(first_x, 0);
  EXPECT_LE(first_x, double(kFrameClockInterval));
}

void SlowTick(std::chrono::nanoseconds) {
  ++ticks;
  Sleep(3 * kFrameClockInterval);
}

// A machine too slow for the frame rate: each tick holds the render lock past the interval.
// Another thread gets the lock for a while between ticks, not one take per tick when it wins a
// race: the game thread takes it many times for each character it prints.
TEST_F(FrameClockIdleTest, TicksLongerThanTheIntervalLeaveTheLockToOtherThreads) {
  FrameClockGet().tickObserver = SlowTick;
  Open(Renderer::Direct3D, kFrameClockInterval);
  while (ticks < 2) Sleep(1);
  const uint64_t start = ticks;
  // Short holds with short pauses between them, as the game thread prints a line.
  for (int i = 0; i < 10; ++i) {
    Sleep(1);
    RecursiveLockGuard guard(RenderLockGet());
  }
  EXPECT_LT(ticks - start, 5u);
}

TEST_F(FrameClockTest, StopEndsTheThreadAndStartAgainWorks) {
  Open(Renderer::Gdi, kFrameClockInterval);
  FrameClockStop();
  EXPECT_FALSE(WorkerThreadRunning(FrameClockGet()));
  ASSERT_TRUE(FrameClockStart());
  Paint(0x00ABCDEF);
  PresentedWait();
  EXPECT_EQ(PresenterLastFrame().pixels[0] & 0xFFFFFF, 0x00ABCDEFu);
}

TEST_F(FrameClockTest, ShapedWindowTakesTheRegionOfEachPresentedFrame) {
  Open(Renderer::Gdi, kLongInterval);
  GameWindow& window = GameWindowGet();
  window.shaped = 1;
  {
    // One hold: a tick woken by the paint's release would show the black picture alone and
    // leave nothing dirty for the white line.
    RecursiveLockGuard guard(RenderLockGet());
    Paint(0x00000000);
    for (int32_t x = 10; x < 20; ++x) picture->Row(picture->colourPixels, 5)[x] = 0x00FFFFFF;
  }
  FrameWait(FrameClockGet());
  ASSERT_EQ(window.region.rects.size(), 1u);
  EXPECT_EQ(window.region.rects[0].left, 10);
  EXPECT_EQ(window.region.rects[0].top, 5);
  EXPECT_EQ(window.region.rects[0].right, 20);
  window.shaped = 0;
}

}  // namespace
}  // namespace tarn
