#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "commands/text_commands.h"
#include "graphics/graphic_layer_manager.h"
#include "script/script_context.h"
#include "shell/system_environment.h"

// Any bytes as message text: every call consumes at least one byte and never more than is left,
// and the characters go into a small text window that fills pages (the quit request ends each
// click wait at once).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarn::ScriptContext* context = [] {
    tarn::SystemEnvironmentGet().quit_request = 1;
    return new tarn::ScriptContext();
  }();
  tarn::GraphicLayerManager manager;
  tarn::GraphicLayer* layer = tarn::GraphicLayerCreate(manager, tarn::kTextWindowLayer);
  layer->textArea = {0, 0, 200, 60};
  tarn::TextCursorHome(*layer);
  context->layer_manager = &manager;
  context->text_window_layer = layer;
  context->text_window_layer_number = tarn::kTextWindowLayer;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const size_t length = text.find('\0') == std::string::npos ? size : text.find('\0');
  for (size_t at = 0; at < length;) {
    const size_t used = tarn::TextCharOutput(layer, text.c_str() + at, *context);
    if (used == 0 || used > length - at) abort();
    at += used;
  }
  context->layer_manager = nullptr;
  context->text_window_layer = nullptr;
  return 0;
}
