#pragma once

// Shows a frame in a window: the picture is drawn into the viewport (scaled to fit in full
// screen, aspect kept, centred) on black. Any thread; the window's GL context is current only
// during the call.

#include <cstdint>

#include "platform/window_system.h"

namespace tarn {

struct FramePixels {
  // B, G, R, A bytes (the engine's 32-bit surfaces); nullptr shows a black frame.
  const uint8_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  int32_t pitch = 0;  // bytes from one stored row to the next
  bool bottom_up = false;
};

bool WindowFramePresent(WindowHandle window, const FramePixels& frame);
// 1 waits for the vertical blank at each present, 0 does not.
bool WindowSwapIntervalSet(WindowHandle window, int interval);

}  // namespace tarn
