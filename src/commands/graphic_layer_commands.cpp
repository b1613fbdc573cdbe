#include "commands/graphic_layer_commands.h"

#include <algorithm>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "interaction/reading_mode.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

const char* TextAt(ScriptArguments arguments, size_t index) {
  const char* text = index < arguments.size() ? arguments[index].TextGet() : nullptr;
  return text != nullptr ? text : "";
}

// Shown at once, unless skipping with smooth skip drawing, when the next frame shows it.
void Present(ScriptContext& context) {
  if (WaitSkipCheck(context) && SystemEnvironmentGet().skip_draw_smooth) return;
  WindowUpdateLocked(GameWindowGet());
}

}  // namespace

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
    GraphicLayerImageMaskLoad(*layer, TextAt(arguments, 1), TextAt(arguments, 2));
  } else {
    GraphicLayerImageLoad(*layer, TextAt(arguments, 1));
  }
  if (n >= 4)
    GraphicLayerMove(*layer, arguments[n - 2].IntegerGet(), arguments[n - 1].IntegerGet());
  GraphicLayerInvalidate(*layer);
  GraphicLayerVisibleSet(*layer, 1);
  const std::vector<int32_t>& opaque = SystemEnvironmentGet().sprites_without_graphic_attribute;
  if (std::find(opaque.begin(), opaque.end(), number) != opaque.end()) layer->spritesOpaque = 1;
  Present(context);
  return nullptr;
}

}  // namespace tarn
