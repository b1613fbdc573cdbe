#pragma once

// The game window's input as the executor reads it.

namespace tarn {

// Whether a decide key or left click arrived since the click wait last took note; leaves the
// counts for the click wait to consume.
bool ScriptInputDecideOrLeftNew();
// Whether a window-erase key or right click arrived since last noted; notes them.
bool ScriptInputEraseOrRightTake();

}  // namespace tarn
