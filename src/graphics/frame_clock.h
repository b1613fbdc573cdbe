#pragma once

// The frame clock, the render lock and presentation.

#include "graphics/render_lock.h"

namespace tarn {

class Window;

// Presents the dirty rectangle of the window; the caller holds the render lock.
bool WindowUpdate(Window& window);
// WindowUpdate inside the render lock.
bool WindowUpdateLocked(Window& window);
// Asks the clock for a frame and returns once it was presented (or one interval passed).
void FrameWait();

}  // namespace tarn
