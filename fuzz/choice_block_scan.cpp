// Any script text compiled and read as a choice's block, headless and without waiting: no crash,
// and every area has an id the scan counted.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "interaction/choice_items.h"
#include "interaction/input_area.h"
#include "script/script_compiler.h"
#include "script/script_compiler_tokens.h"
#include "script/script_context.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Boxes answer at once with their safe default.
  setenv("TARN_MESSAGEBOX", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarn::ScriptContext* context = new tarn::ScriptContext();
  tarn::GraphicLayerManager manager;
  tarn::GraphicLayer* layer = tarn::GraphicLayerCreate(manager, tarn::kTextWindowLayer);
  layer->textArea = {0, 0, 200, 60};
  context->layer_manager = &manager;
  context->text_window_layer = layer;
  tarn::ScriptFrame* frame = tarn::ScriptFramePush(*context);
  tarn::CompiledScript script;
  if (tarn::ScriptCompile(std::span(data, size), script)) {
    frame->value_cells.resize(size_t(script.value_cell_count));
    // The first statement stands for the choice command; its block follows it.
    if (!script.code.empty()) {
      frame->next_pc = int32_t(tarn::ScriptStatementLength(script, script.code, 0));
    }
    frame->script = std::move(script);
    tarn::InputAreaList list(tarn::GameWindowGet());
    tarn::ChoiceBuild build{*context, *frame, list};
    tarn::ChoiceBlockRead(build);
    for (const tarn::InputArea* area = list.first; area != nullptr; area = area->next) {
      if (area->id < 0 || area->id >= build.counter) abort();
    }
    if (build.timers.size() > size_t(build.counter)) abort();
  }
  tarn::ScriptContextFramesClear(*context);
  {
    tarn::RecursiveLockGuard guard(tarn::RenderLockGet());
    tarn::GraphicLayersDeleteAll(manager);
  }
  context->layer_manager = nullptr;
  context->text_window_layer = nullptr;
  return 0;
}
