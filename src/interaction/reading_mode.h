#pragma once

// The reading modes' test every waiting command asks, and the note taken of pending input.

// WaitSkipCheck is declared with the interpreter, which calls it.
#include "script/script_hooks.h"

namespace tarn {

class Window;

// Decide keys, window-erase keys, left and right clicks that arrived before no longer count.
void PendingInputConsume(Window& window);

}  // namespace tarn
