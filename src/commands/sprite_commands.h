#pragma once

// The script's own sprites: pictures cut from a source layer's picture, shown in a layer under
// the script's id, and the wait for a sprite that plays its frames once.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// (g, id, x, y, source layer, pattern): a new sprite of that id replaces the old one, shown and
// looping (SpriteCreate) or hidden and still (SpriteCreateHide).
std::unique_ptr<ScriptValue> CommandSpriteCreate(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSpriteCreateHide(ScriptContext& context,
                                                     ScriptArguments arguments);
// (g, id).
std::unique_ptr<ScriptValue> CommandSpriteShow(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSpriteHide(ScriptContext& context, ScriptArguments arguments);
// (g, id, x, y), relative to the layer.
std::unique_ptr<ScriptValue> CommandSpriteMove(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSpriteDelete(ScriptContext& context, ScriptArguments arguments);
// (g, id): until a sprite playing once has reached its end; at once for one that does not play
// once, when it or its layer goes, or when a request is pending.
std::unique_ptr<ScriptValue> CommandSpriteMotionWait(ScriptContext& context,
                                                     ScriptArguments arguments);

}  // namespace tarn
