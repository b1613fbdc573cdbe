#pragma once

// The render lock: the one lock of the graphics subsystem. It guards the layer list, every layer
// and sprite, the dirty rectangle, composition and presentation, and is taken recursively.

#include "platform/sync.h"

namespace tarn {

RecursiveLock& RenderLockGet();

}  // namespace tarn
