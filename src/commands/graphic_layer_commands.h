#pragma once

// Graphic layer commands: pictures into numbered layers, showing, hiding, deleting, swapping,
// moving and copying layers, filter layers and the composition cache. A layer number without a
// layer does nothing, except for the loaders, the filter and the swap, which make it.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// (g, file), (g, file, mask), (g, file, x, y), (g, file, mask, x, y): the picture into layer g,
// made when missing, then shown. An empty mask name makes the first pixel's colour transparent.
std::unique_ptr<ScriptValue> CommandGraphicLoad(ScriptContext& context, ScriptArguments arguments);
// As GraphicLoad, drawn additively: the two-argument form always, the others when the picture
// has a mask.
std::unique_ptr<ScriptValue> CommandGraphicLoadADD(ScriptContext& context,
                                                   ScriptArguments arguments);
// As GraphicLoad, drawn subtractively when the picture has a mask.
std::unique_ptr<ScriptValue> CommandGraphicLoadSUB(ScriptContext& context,
                                                   ScriptArguments arguments);
// The loaders that leave the layer hidden; their five-argument forms move before they load.
std::unique_ptr<ScriptValue> CommandGraphicLoadHide(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicLoadHideADD(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicLoadHideSUB(ScriptContext& context,
                                                       ScriptArguments arguments);

// (g).
std::unique_ptr<ScriptValue> CommandGraphicShow(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicHide(ScriptContext& context, ScriptArguments arguments);
// (g[, on]): 1 visible, 0 hidden, -1 no such layer; with on, sets it first.
std::unique_ptr<ScriptValue> CommandGraphicVisible(ScriptContext& context,
                                                   ScriptArguments arguments);
// (g): hidden, presented, then gone.
std::unique_ptr<ScriptValue> CommandGraphicDelete(ScriptContext& context,
                                                  ScriptArguments arguments);
// (a, b): the layers exchange their places and numbers.
std::unique_ptr<ScriptValue> CommandGraphicSwap(ScriptContext& context, ScriptArguments arguments);
// Every rendered text drawn again with its font slot as it is now.
std::unique_ptr<ScriptValue> CommandGraphicRefresh(ScriptContext& context,
                                                   ScriptArguments arguments);
// (g, x, y).
std::unique_ptr<ScriptValue> CommandGraphicMove(ScriptContext& context, ScriptArguments arguments);
// (dst, dx, dy, src, left, top, right, bottom) and (dst, dx, dy, src, sx, sy, w, h): pixels of
// src's picture into dst's, clipped to both.
std::unique_ptr<ScriptValue> CommandGraphicCopy(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicCopy2(ScriptContext& context, ScriptArguments arguments);
// (g, kind): layer g made anew as a filter over the layers below it (kinds 1 to 4).
std::unique_ptr<ScriptValue> CommandGraphicFilter(ScriptContext& context,
                                                  ScriptArguments arguments);
// (g): the layers up to g composed once into the cache; () frees it.
std::unique_ptr<ScriptValue> CommandGraphicCache(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicCacheDelete(ScriptContext& context,
                                                       ScriptArguments arguments);

}  // namespace tarn
