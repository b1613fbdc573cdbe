#include "graphics/frame_clock.h"

#include <algorithm>

#include "graphics/display_device.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/graphic_layers_compose_3d.h"
#include "graphics/surface_filters.h"
#include "platform/presenter.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kTransitionModeStill = -1;

// Set while WindowUpdate composes and presents; a nested call presents nothing.
bool presenting = false;

void Direct3DFramePresent(Window& window, GraphicLayerManager& manager, SurfaceRect clip) {
  if (Direct3DFrameBegin(manager.cameraX, manager.cameraY, manager.cameraZ)) {
    GraphicLayersCompose(manager, window.composed_frame, clip, kLayerNumberHighest,
                         kLayerNumberLowest, kComposeDirect3D);
    if (manager.captureRequest) GraphicLayersCaptureScreen(manager, window.composed_frame);
  }
  DisplayPresent();
}

void SoftwareFrameCompose(Window& window, GraphicLayerManager& manager, SurfaceRect clip) {
  const bool still = SystemEnvironmentGet().transition_mode == kTransitionModeStill;
  const uint32_t flags = still && WeatherModeGet() != 0 ? kComposeWithoutEffectLayers : 0;
  // What no layer covers is black, as in a Direct3D scene, not the frame before.
  SurfaceRectFill(window.composed_frame, clip, 0);
  GraphicLayersCompose(manager, window.composed_frame, clip, kLayerNumberHighest,
                       kLayerNumberLowest, flags);
}

// The composed rectangle becomes the shown image, rows at the same place.
void ShownImageUpdate(Window& window, SurfaceRect r) {
  Surface& from = window.composed_frame;
  Surface& to = window.shown_image;
  if (from.colourPixels == nullptr || to.colourPixels == nullptr) return;
  const int32_t width = std::min(from.width, to.width);
  const int32_t height = std::min(from.height, to.height);
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width),
       std::min(r.bottom, height)};
  if (DirtyRectEmpty(r)) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    std::copy_n(from.Row(from.colourPixels, y) + r.left, r.right - r.left,
                to.Row(to.colourPixels, y) + r.left);
  }
}

void RegionApply(Window& window) {
  if (!window.shaped) return;
  WindowRegionBuild(window);
  std::swap(window.region, window.region_building);
}

void ChildWindowRepaint(Window& window, SurfaceRect r) {
  const Window* child = window.child_window.get();
  if (child == nullptr || child->handle == kNoWindow) return;
  const int32_t right = child->x + child->width;
  const int32_t bottom = child->y + child->height;
  if (r.bottom >= child->y && r.right >= child->x && r.top <= bottom && r.left <= right) {
    WindowInvalidate(child->handle);
  }
}

// The render lock's release watch: a change by another thread ends the idle sleep.
void RenderLockReleased(void* data) {
  FrameClock& clock = *static_cast<FrameClock*>(data);
  if (clock.idle && !clock.IsCurrentThread() && clock.idle.exchange(false)) clock.tickEvent.Set();
}

void OverlayChanged() {
  FrameClock& clock = FrameClockGet();
  if (clock.idle.exchange(false)) clock.tickEvent.Set();
}

}  // namespace

FrameClock::FrameClock() : WorkerThread("frame clock") {
  RenderLockGet().ReleaseWatchSet(RenderLockReleased, this);
  OverlayChangeWatchSet(OverlayChanged);
  wake_event = &tickEvent;
}

FrameClock::~FrameClock() {
  // The render lock outlives the clock: other global destructors still take it.
  RenderLockGet().ReleaseWatchSet(nullptr, nullptr);
  OverlayChangeWatchSet(nullptr);
  WorkerThreadClose(*this);
}

FrameClock& FrameClockGet() {
  static FrameClock clock;
  return clock;
}

bool FrameClockStart() {
  return WorkerThreadStart(FrameClockGet(), [](WorkerThread& thread) {
    FrameClockRun(static_cast<FrameClock&>(thread));
  });
}

bool FrameClockStop() {
  WorkerThreadClose(FrameClockGet());
  return true;
}

void FrameClockRun(FrameClock& clock) {
  RecursiveLock& lock = RenderLockGet();
  uint32_t last = TickCountGet();
  uint32_t wait = clock.interval;  // from `last`; kInfinite: until woken
  // How long the last tick held the lock, in whole milliseconds.
  uint32_t held = 0;
  lock.Lock();
  while (!clock.stop_flag) {
    uint32_t now = TickCountGet();
    lock.Unlock();
    // Unsigned differences stay right across the wrap of the 32-bit clock.
    const uint32_t interval = clock.interval;
    const bool slept = wait > interval;
    if (!slept) wait = interval;
    if (now - last < wait) {
      clock.tickEvent.Wait(wait == kInfinite ? kInfinite : wait - (now - last));
      now = TickCountGet();
    } else {
      // Behind: the lock is left as long as the last tick held it (at most an interval). A bare
      // yield would retake it before a woken game thread runs, and a machine too slow for the
      // frame rate would then print no text at all.
      Sleep(std::min(held, interval));
      now = TickCountGet();
    }
    lock.Lock();
    clock.idle = false;
    const auto held_from = std::chrono::steady_clock::now();
    const uint32_t elapsed = now - last;
    last = now;
    GameWindow& window = GameWindowGet();
    // Nothing moved while the clock slept: what moves now started during the sleep.
    const uint32_t motion = slept ? std::min(elapsed, interval) : elapsed;
    const bool changed = WindowAnimationTick(window, elapsed, motion);
    const bool direct3d = Direct3DRendering();
    bool presented = false;
    if (direct3d || changed) presented = WindowUpdate(window);
    // A menu over the picture is drawn at every tick, also while presentation is held.
    const bool overlay = !direct3d && WindowOverlayShown(window.handle);
    if (!presented && overlay) WindowPresent(window, nullptr);
    wait = direct3d || overlay ? interval : WindowAnimationNextChange(window);
    if (wait > interval) clock.idle = true;
    clock.frameDoneEvent.Set();
    if (auto observer = clock.tickObserver.load()) {
      observer(std::chrono::steady_clock::now() - held_from);
    }
    held = uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - held_from)
                        .count());
  }
  lock.Unlock();
}

void FrameWait(FrameClock& clock) {
  // Only a tick that ends after this request counts: one that ended unwatched left the event
  // set, and would let the caller through before its change was presented.
  clock.frameDoneEvent.Reset();
  clock.tickEvent.Set();
  clock.frameDoneEvent.Wait(clock.interval);
  RecursiveLockGuard pass(RenderLockGet());
}

bool WindowUpdate(Window& window) {
  if (window.destroyed) return false;
  DisplayModeApply();
  if (window.drawing_held || window.movie_playing) return false;
  if (presenting) return true;
  GraphicLayerManager* manager = window.layer_manager.get();
  SurfaceRect r;
  if (manager != nullptr) {
    r = manager->dirtyRect;
    manager->dirtyRect = {};
  }
  presenting = true;
  const bool direct3d = Direct3DRendering();
  if (manager != nullptr) {
    if (direct3d) {
      Direct3DFramePresent(window, *manager, r);
    } else {
      SoftwareFrameCompose(window, *manager, r);
    }
  }
  RegionApply(window);
  if (!direct3d) {
    // The vertical-blank setting is the swap interval of the present.
    ShownImageUpdate(window, r);
    const WindowRect rect{r.left, r.top, r.right, r.bottom};
    WindowPresent(window, &rect);
  }
  ChildWindowRepaint(window, r);
  presenting = false;
  return true;
}

bool WindowUpdateLocked(Window& window) {
  RecursiveLockGuard guard(RenderLockGet());
  return WindowUpdate(window);
}

}  // namespace tarn
