#pragma once

// The display device: start-up and shut-down, the game window's device, full-screen switches.

#include <cstdint>

#include "platform/window_system.h"

namespace tarn {

// Starts the frame clock; false when display-mode changes are unavailable.
bool DisplayInit(WindowHandle application_window, uint32_t renderer);
bool DisplayShutdown();
bool Direct3DDeviceCreate(WindowHandle window, int32_t width, int32_t height, bool full_screen,
                          bool flip, bool desktop_size);
// Whether Direct3D draws the frames (then the window's own copy presents nothing).
bool Direct3DRendering();
bool DisplayFullScreenSet(WindowHandle window, int32_t width, int32_t height);
bool DisplayWindowedSet(WindowHandle window);

}  // namespace tarn
