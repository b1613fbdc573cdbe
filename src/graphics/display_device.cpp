/*
 * Keeps the display state and drives the presenter through the life of the Direct3D device: start,
 * creation, frames, mode changes and release. Two flags in the shared DisplayState must be told
 * apart: direct3D says that this renderer was chosen, device that its creation succeeded, and
 * drawing with it needs both. DisplayInit chooses the renderer before Direct3DDeviceCreate acts on
 * it. Full-screen changes are just noted as requests, and DisplayModeApply later rebuilds the
 * device from the settings stored at creation.
 */
#include "graphics/display_device.h"

#include <cmath>
#include <string_view>

#include "graphics/frame_clock.h"
#include "graphics/surface.h"
#include "platform/message_box.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace tarn {

namespace {

constexpr uint32_t kRendererDirect3D = 1;
// A right angle in radians. Half of it has tangent 1, so an eye at distance d sees a height of 2d,
// which the camera below relies on.
constexpr float kFieldOfView = 1.5707964f;

constexpr std::string_view kDeviceErrorCaption = "Direct3D DeviceCreateError";
constexpr std::string_view kDeviceErrorText =
    "PixelShader Not Found\n\nThe graphic mode is made the ordinary mode.";

}  // namespace

DisplayState& DisplayStateGet() {
  static DisplayState* state = new DisplayState;  // surfaces may drop tiles during exit
  return *state;
}

bool CpuMmxCheck() {
#if defined(__i386__) || defined(__x86_64__)
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  // Zero means the processor doesn't offer this query, and the registers then hold no answer.
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (edx & bit_MMX) != 0;
#else
  return false;
#endif
}

bool DisplayInit(WindowHandle, uint32_t renderer) {
  DisplayState& state = DisplayStateGet();
  state.mmxPresent = CpuMmxCheck() ? 1 : 0;
  // Any other renderer number leaves this false, and device creation then returns early with
  // success.
  state.direct3D = renderer == kRendererDirect3D;
  FrameClockStart();
  return true;
}

bool DisplayShutdown() {
  // Stopped before the lock is taken: if stopping has to wait for a frame in progress, that frame
  // may itself need the lock.
  FrameClockStop();
  RecursiveLockGuard guard(RenderLockGet());
  Direct3DRelease();
  // Here, on the thread that ends the program, while the window and its context still exist.
  PresenterRelease(DisplayStateGet().gameWindow);
  DisplayStateGet().direct3D = false;
  return false;
}

bool Direct3DDeviceCreate(WindowHandle window, int32_t width, int32_t height, bool full_screen,
                          bool flip, bool desktop_size) {
  DisplayState& state = DisplayStateGet();
  // Stored before any early return, since DisplayModeApply passes these same values back in when
  // it rebuilds the device.
  state.desktopSizeOption = desktop_size ? 1 : 0;
  state.gameWidth = width;
  state.gameHeight = height;
  state.gameWindow = window;
  state.flipSwapOption = flip ? 1 : 0;
  // Both renderers present by swapping; the vertical-blank setting is the swap interval.
  WindowSwapIntervalSet(window, flip ? 1 : 0);
  if (!state.direct3D) return true;
  switch (PresenterDeviceCreate(window)) {
    case PresenterDeviceResult::NoShaders:
      MessageBoxShow(kDeviceErrorCaption, kDeviceErrorText, MessageBoxButtons::Ok,
                     MessageBoxIcon::Warning);
      return false;
    case PresenterDeviceResult::NoContext:
      // True without a device: the result alone doesn't prove that Direct3D is running, so callers
      // should ask Direct3DRendering. False is returned just for missing shaders, after the user
      // has been told.
      return true;
    case PresenterDeviceResult::Created:
      break;
  }
  if (full_screen) {
    const DisplayMode desktop = DesktopModeGet();
    state.desktopWidth = desktop_size ? desktop.width : 0;
    state.desktopHeight = desktop_size ? desktop.height : 0;
  }
  state.device = true;
  return true;
}

bool Direct3DRelease() {
  DisplayState& state = DisplayStateGet();
  // Tiles and the screen copy are dropped while the device still exists, and the device goes last.
  // The direct3D choice is kept, so a new device can follow. A second call finds device false and
  // skips the presenter.
  SurfaceRegistryVisit([](Surface& surface) { surface.tiles.clear(); });
  state.screenCopySurface = {};
  if (state.device) PresenterDeviceRelease(state.gameWindow);
  state.device = false;
  return true;
}

bool Direct3DRendering() {
  const DisplayState& state = DisplayStateGet();
  return state.direct3D && state.device;
}

bool DisplayModeApply() {
  DisplayState& state = DisplayStateGet();
  if (state.gameWindow == kNoWindow) return false;
  if (!state.direct3D || state.fullScreenRequest == state.fullScreenApplied) return true;
  // Noted as applied before the attempt, so that a failure leads to a change of mode and not to
  // the same attempt again. With request 1 and applied 0, applied becomes 1; if no device results,
  // request turns to 0, and the next call sees 0 against 1 and tries windowed.
  state.fullScreenApplied = state.fullScreenRequest;
  Direct3DRelease();
  Direct3DDeviceCreate(state.gameWindow, state.gameWidth, state.gameHeight,
                       state.fullScreenRequest != 0, state.flipSwapOption != 0,
                       state.desktopSizeOption != 0);
  // The next call tries the other state.
  if (!state.device) state.fullScreenRequest = state.fullScreenRequest ? 0 : 1;
  return true;
}

bool DisplayPresent() {
  const DisplayState& state = DisplayStateGet();
  // Having no device is not an error here; there is just nothing to present.
  if (!state.device) return true;
  PresenterScenePresent(state.gameWindow);
  return true;
}

DisplayMatrix DisplayCameraMatrix(int32_t width, int32_t height, float camera_x, float camera_y,
                                  float camera_z) {
  // GL samples at pixel centres, so a camera over exactly the game size maps each pixel onto
  // one texel centre; the half pixel the device's own convention needed is not added. The eye
  // stands at half the height and the aspect is width / height for every window shape, so a
  // window taller than wide is neither cropped nor stretched.
  const float a = float(width);
  const float b = float(height);
  // At 800 by 600 the eye is at (400, 300, 300) looking at (400, 300, 0). With the right-angle
  // view it sees 2 * 300 = 600 rows, and the aspect 4/3 widens that to 800 columns. The up vector
  // points to smaller y, so row 0 is at the top.
  const DisplayMatrix view = DisplayMatrixMultiply(
      DisplayMatrixLookAt({a / 2, b / 2, b / 2}, {a / 2, b / 2, 0}, {0, -1, 0}),
      DisplayMatrixTranslation(camera_x, camera_y, camera_z));
  // A zero height would divide by zero, so the aspect falls back to 1.
  const float aspect = b > 0 ? a / b : 1.0f;
  return DisplayMatrixMultiply(view, DisplayMatrixPerspective(kFieldOfView, aspect));
}

namespace {

void FrameStateSet(float camera_x, float camera_y, float camera_z) {
  DisplayState& state = DisplayStateGet();
  const DisplayMatrix camera =
      DisplayCameraMatrix(state.gameWidth, state.gameHeight, camera_x, camera_y, camera_z);
  PresenterCameraSet(camera.m.data());
  // World matrix and shader return to their defaults, so nothing set for the previous picture
  // carries over into this one.
  state.world = DisplayMatrix{};
  state.pixelShader = PixelShader::None;
}

}  // namespace

bool Direct3DFrameBegin(float camera_x, float camera_y, float camera_z) {
  DisplayState& state = DisplayStateGet();
  if (state.gameWindow == kNoWindow) return false;
  // Without Direct3D there is nothing to prepare, which counts as success. With it, a missing
  // device or a scene that can't begin gives false, and the camera is left as it was.
  if (!state.direct3D) return true;
  if (!state.device) return false;
  if (!PresenterSceneBegin(state.gameWindow)) return false;
  FrameStateSet(camera_x, camera_y, camera_z);
  return true;
}

// Sets up the same camera and defaults as Direct3DFrameBegin but begins no presenter scene, so it
// suits drawing that isn't a new frame of the window.
bool Direct3DTargetBegin(float camera_x, float camera_y, float camera_z) {
  DisplayState& state = DisplayStateGet();
  if (state.gameWindow == kNoWindow) return false;
  if (!state.direct3D) return true;
  if (!state.device) return false;
  FrameStateSet(camera_x, camera_y, camera_z);
  return true;
}

bool DisplayFullScreenSet(WindowHandle, int32_t, int32_t) {
  DisplayState& state = DisplayStateGet();
  if (Direct3DRendering()) {
    // Just a request: the device is rebuilt at the next DisplayModeApply, not inside this call.
    state.fullScreenRequest = 1;
    return true;
  }
  // Desktop full screen needs no display-mode change.
  return true;
}

bool DisplayWindowedSet(WindowHandle) {
  DisplayState& state = DisplayStateGet();
  if (Direct3DRendering()) {
    state.fullScreenRequest = 0;
  }
  return true;
}

TextureFilter DisplayFilterOf(int32_t filter_mode) {
  DisplayState& state = DisplayStateGet();
  switch (filter_mode) {
    case 0:
    case 1:
      // Tests the requested full-screen state, not the applied one, so the filter can change
      // before the device is rebuilt.
      state.filter = state.desktopSizeOption && state.fullScreenRequest ? TextureFilter::Linear
                                                                        : TextureFilter::Point;
      break;
    case 2:
      state.filter = TextureFilter::Linear;
      break;
    case 3:
      state.filter = TextureFilter::Anisotropic;
      break;
    default:
      // An unknown mode keeps the last stored filter: 2 followed by 7 gives Linear both times.
      break;
  }
  return state.filter;
}

}  // namespace tarn
