/*
 * Sets up and clears the interpreter state and looks up graphic layers for it by number.
 */
#include "script/script_context.h"

#include "graphics/graphic_layer_manager.h"
#include "script/script_hooks.h"

namespace tarn {

ScriptContext::ScriptContext() {
  ScriptContextInit(*this);
}

ScriptContext::~ScriptContext() {
  ScriptContextFramesClear(*this);
  HistoryClear(*this);
}

// Frames, flags and strings stay as they are.
void ScriptContextInit(ScriptContext& context) {
  HistoryClear(context);
  context.select_transition_type = kSelectTransitionTypeDefault;
  context.select_transition_parameter = kSelectTransitionParameterDefault;
  context.key_wait_icon_shown = 0;
  context.forced_skip = 0;
}

// The loop relies on ScriptFrameRemove moving current_frame on, and to null after the last frame.
void ScriptContextFramesClear(ScriptContext& context) {
  while (context.current_frame != nullptr) ScriptFrameRemove(context, context.current_frame);
}

GraphicLayer* ContextLayerFind(ScriptContext& context, int32_t layer_number) {
  return context.layer_manager == nullptr ? nullptr
                                          : GraphicLayerFind(*context.layer_manager, layer_number);
}

bool TextWindowSelect(ScriptContext& context, int32_t layer_number) {
  context.text_window_layer_number = layer_number;
  GraphicLayer* layer = ContextLayerFind(context, layer_number);
  // Having no layer manager ends here too, like an unknown number: text_window_layer keeps the
  // former layer while the number is already the new one.
  if (layer == nullptr) return false;
  context.text_window_layer = layer;
  return true;
}

}  // namespace tarn
