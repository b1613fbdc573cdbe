#pragma once

// The display device: start-up and shut-down, the game window's Direct3D device (the
// presenter's GL context with its five pixel shaders), full-screen switches, the camera of a
// Direct3D frame and the drawing state that the tile drawing reads.

#include <atomic>
#include <cstdint>
#include <vector>

#include "graphics/display_matrix.h"
#include "platform/presenter.h"
#include "platform/window_system.h"

namespace tarn {

// The game picture captured for a transition: rows from the top, opaque.
struct ScreenCopy {
  std::vector<uint32_t> pixels;
  int32_t width = 0;
  int32_t height = 0;
};

// One per process; all zero at start.
struct DisplayState {
  uint8_t mmxPresent = 0;
  // Direct3D rendering was configured; it is on while the device also exists.
  std::atomic<bool> direct3D{false};
  std::atomic<bool> device{false};
  int32_t gameWidth = 0;
  int32_t gameHeight = 0;
  WindowHandle gameWindow = kNoWindow;
  // Set by the UI thread's full-screen switches, read by presentation.
  std::atomic<uint8_t> fullScreenRequest{0};
  uint8_t fullScreenApplied = 0;
  uint8_t flipSwapOption = 0;
  uint8_t desktopSizeOption = 0;
  int32_t desktopWidth = 0;
  int32_t desktopHeight = 0;
  ScreenCopy screenCopySurface;
  // The device's state inside a frame: what the next tiles are drawn with.
  PixelShader pixelShader = PixelShader::None;
  DisplayMatrix world;
  TextureFilter filter = TextureFilter::Point;
};

DisplayState& DisplayStateGet();

// Starts the frame clock; false when display-mode changes are unavailable.
bool DisplayInit(WindowHandle application_window, uint32_t renderer);
bool DisplayShutdown();
// False (after the box) when the shaders are missing: the game draws with GDI.
bool Direct3DDeviceCreate(WindowHandle window, int32_t width, int32_t height, bool full_screen,
                          bool flip, bool desktop_size);
// Drops every surface's tiles, the screen copy and the shaders.
bool Direct3DRelease();
// Whether Direct3D draws the frames (then the window's own copy presents nothing).
bool Direct3DRendering();
// Re-creates the device for a changed full-screen request.
bool DisplayModeApply();
bool DisplayPresent();
// Clears to black and sets the camera (with the screen shake's offsets).
bool Direct3DFrameBegin(float camera_x, float camera_y, float camera_z);
// The same for the capture target, which its caller has made current.
bool Direct3DTargetBegin(float camera_x, float camera_y, float camera_z);
bool DisplayFullScreenSet(WindowHandle window, int32_t width, int32_t height);
bool DisplayWindowedSet(WindowHandle window);
bool CpuMmxCheck();

// View times projection of a frame for a game of width x height, moved by the camera offsets.
DisplayMatrix DisplayCameraMatrix(int32_t width, int32_t height, float camera_x, float camera_y,
                                  float camera_z);
// The tile filter of a compositor filter mode (0 or 1 point, unless the picture is stretched
// over the desktop; 2 linear; 3 anisotropic; others leave the filter as it was).
TextureFilter DisplayFilterOf(int32_t filter_mode);

}  // namespace tarn
