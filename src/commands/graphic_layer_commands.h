#pragma once

// Graphic layer commands: pictures into numbered layers, showing, hiding, deleting, swapping,
// moving and copying layers, filter layers and the composition cache. A layer number without a
// layer does nothing, except for the loaders, the filter and the swap, which make it.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// How a loaded picture is drawn: as it is, or added to (the two-argument form always, the others
// when the picture has a mask) or taken from (when it has a mask) what lies below.
enum class PictureBlend { Plain, Additive, Subtractive };

// (g, file), (g, file, mask), (g, file, x, y), (g, file, mask, x, y): the picture into layer g,
// made when missing, then shown. An empty mask name makes the first pixel's colour transparent.
// The hiding forms move before they load and leave the layer hidden.
std::unique_ptr<ScriptValue> GraphicPictureLoad(ScriptContext& context, ScriptArguments arguments,
                                                PictureBlend blend, bool hide);

template <PictureBlend kBlend, bool kHide>
std::unique_ptr<ScriptValue> CommandGraphicLoadAs(ScriptContext& context,
                                                  ScriptArguments arguments) {
  return GraphicPictureLoad(context, arguments, kBlend, kHide);
}

// (g): shows or hides an existing layer.
std::unique_ptr<ScriptValue> GraphicVisibleChange(ScriptContext& context, ScriptArguments arguments,
                                                  uint8_t visible);

template <uint8_t kVisible>
std::unique_ptr<ScriptValue> CommandGraphicVisibleAs(ScriptContext& context,
                                                     ScriptArguments arguments) {
  return GraphicVisibleChange(context, arguments, kVisible);
}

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
