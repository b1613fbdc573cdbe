#pragma once

// The click wait: the game stops until the reader goes on. It offers the system functions the
// script allows (history, hiding the text window, skip, auto and read-skip switches, a sub-menu
// script, script areas) and carries the reading modes: auto mode ends it by itself, the skip
// modes pass it. Hiding the text windows until a click is here too.

#include <cstdint>
#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;
class GraphicLayer;

// Key-wait icon placement modes.
inline constexpr int32_t kKeyWaitIconModeCorner = 0;
inline constexpr int32_t kKeyWaitIconModeAbsolute = 1;
inline constexpr int32_t kKeyWaitIconModeAreaTopLeft = 2;
inline constexpr int32_t kKeyWaitIconModeAreaBottomRight = 3;
inline constexpr int32_t kKeyWaitIconModeCursor = 4;

// Where the key-wait icon's top-left goes in the layer, by the layer's placement mode.
void KeyWaitIconPosition(const GraphicLayer& layer, int32_t& x, int32_t& y);

// Returns when the reader goes on, when a mode makes the wait unnecessary, when a script was
// started from the wait (it runs the wait again when it returns), or when a load, restart,
// closing or quit request is set.
void KeyWaitRun(ScriptContext& context);
// Hides the text windows of the default group until a click, a decide or window-erase key, a
// right click or a wake-up.
void TextWindowHideUntilClick(ScriptContext& context);

std::unique_ptr<ScriptValue> CommandKeyWait(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitNA(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitTTE(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitTTELoop(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextWindowInvisible(ScriptContext& context,
                                                        ScriptArguments arguments);

}  // namespace tarn
