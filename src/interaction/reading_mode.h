#pragma once

// The reading modes' test every waiting command asks, and the note taken of pending input.

namespace tarn {

struct ScriptContext;
class Window;

// Whether the current wait ends at once, under the running frame's wait-skip policy.
bool WaitSkipCheck(ScriptContext& context);
// Decide keys, window-erase keys, left and right clicks that arrived before no longer count.
void PendingInputConsume(Window& window);

}  // namespace tarn
