#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/render_lock.h"
#include "graphics/surface_tile.h"
#include "shell/window.h"

namespace tarn {

// Replaced by the frame clock; until then every presentation shows the window's black frame.
bool WindowUpdate(Window& window) {
  WindowPresent(window, nullptr);
  return true;
}
bool WindowUpdateLocked(Window& window) {
  RecursiveLockGuard guard(RenderLockGet());
  return WindowUpdate(window);
}

// Replaced by the frame clock; every presentation is made at once, so there is no frame to wait
// for.
class FrameClock {};
FrameClock& FrameClockGet() {
  static FrameClock clock;
  return clock;
}
void FrameWait(FrameClock&) {}

// Replaced by the display device; desktop full screen needs no display-mode change.
bool DisplayInit(WindowHandle, uint32_t) {
  return true;
}
bool DisplayShutdown() {
  return false;
}
bool Direct3DDeviceCreate(WindowHandle, int32_t, int32_t, bool, bool, bool) {
  return false;
}
bool Direct3DRendering() {
  return false;
}
bool DisplayFullScreenSet(WindowHandle, int32_t, int32_t) {
  return true;
}
bool DisplayWindowedSet(WindowHandle) {
  return true;
}

// Replaced by the display's tiles; until then no texture is ever made, so none is handed back.
void SurfaceTileTextureRelease::operator()(SurfaceTileTexture*) const {}

}  // namespace tarn
