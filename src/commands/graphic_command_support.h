#pragma once

// What the graphic layer and sprite commands share: how a change reaches the screen, argument
// reading, and deleting a layer that the context may still point at.

#include <cstddef>
#include <cstdint>

#include "script/script_argument.h"

namespace tarn {

struct ScriptContext;
class GraphicLayer;

// Presents at once, unless skipping with smooth skip drawing, when the next frame shows it.
void GraphicPresent(ScriptContext& context);
// Waits for one frame of the frame clock.
void GraphicFrame();
// GraphicFrame, except in the fastest transition mode.
void GraphicFrameUnlessSpeed();

// The text of an argument, or "" when it is missing or holds none.
const char* ArgumentText(ScriptArguments arguments, size_t index);
// The integer of an argument, 0 when it is missing.
int32_t ArgumentInteger(ScriptArguments arguments, size_t index);

// Deletes layer `number`; the context forgets it as its text window, so text output takes its
// missing-layer path instead of writing into a freed layer.
void ContextLayerDelete(ScriptContext& context, int32_t number);

}  // namespace tarn
