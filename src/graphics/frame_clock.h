#pragma once

// The frame clock, the render lock and presentation.

#include "platform/sync.h"

namespace tarn {

class Window;

// The render lock: guards the layers, the dirty rectangle, composition and presentation.
RecursiveLock& RenderLockGet();

// Presents the dirty rectangle of the window; the caller holds the render lock.
bool WindowUpdate(Window& window);
// WindowUpdate inside the render lock.
bool WindowUpdateLocked(Window& window);

}  // namespace tarn
