#include "commands/graphic_layer_commands.h"

#include <algorithm>

#include "commands/graphic_command_support.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "interaction/reading_mode.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

std::unique_ptr<ScriptValue> CommandGraphicLoad(ScriptContext& context, ScriptArguments arguments) {
  const size_t n = arguments.size();
  if (n < 2 || n > 5 || context.layer_manager == nullptr) return nullptr;
  const int32_t number = arguments[0].IntegerGet();
  GraphicLayer* layer = GraphicLayerFind(*context.layer_manager, number);
  if (layer == nullptr) layer = GraphicLayerCreate(*context.layer_manager, number);
  if (layer == nullptr) return nullptr;
  // The mask comes third in the three- and five-argument forms; x and y come last.
  const bool with_mask = n == 3 || n == 5;
  if (with_mask) {
    const char* mask = ArgumentText(arguments, 2);
    GraphicLayerImageMaskLoad(*layer, ArgumentText(arguments, 1), mask);
    // No mask name: the first pixel's colour is transparent.
    if (*mask == '\0' && layer->image.colourPixels != nullptr) layer->image.type = kSurfaceKeyed;
  } else {
    GraphicLayerImageLoad(*layer, ArgumentText(arguments, 1));
  }
  if (n >= 4)
    GraphicLayerMove(*layer, arguments[n - 2].IntegerGet(), arguments[n - 1].IntegerGet());
  GraphicLayerInvalidate(*layer);
  GraphicLayerVisibleSet(*layer, 1);
  const std::vector<int32_t>& opaque = SystemEnvironmentGet().sprites_without_graphic_attribute;
  if (std::find(opaque.begin(), opaque.end(), number) != opaque.end()) layer->spritesOpaque = 1;
  GraphicPresent(context);
  return nullptr;
}

}  // namespace tarn
