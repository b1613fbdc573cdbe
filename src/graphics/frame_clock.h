#pragma once

// The frame clock, the render lock and presentation.

#include "graphics/render_lock.h"

namespace tarn {

class Window;

// Presents the dirty rectangle of the window; the caller holds the render lock.
bool WindowUpdate(Window& window);
// WindowUpdate inside the render lock.
bool WindowUpdateLocked(Window& window);
class FrameClock;
FrameClock& FrameClockGet();
// Asks for a tick and waits for it (at most one interval), then passes through the render lock
// so that a running tick has finished.
void FrameWait(FrameClock& clock);

}  // namespace tarn
