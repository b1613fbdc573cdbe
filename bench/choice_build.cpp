// Building a 20-item Select (the block read, 20 areas, 40 text sprites) against drawing the same
// 40 text sprites with TextStringSpriteCreate alone: the ratio of the two is what the choice
// adds to the text it draws.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "graphics/text_layout.h"
#include "interaction/choice_items.h"
#include "interaction/input_area.h"
#include "script/script_compiler.h"
#include "script/script_compiler_tokens.h"
#include "script/script_context.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {
namespace {

// Each benchmark builds its own Scene before its timed loop, so compiling the Select text is not
// measured. The Select loop points the script frame at the compiled block and reads it into a
// fresh ChoiceBuild; the other loop puts its sprites straight on the same kind of layer. Both
// clear the layer's sprites at the end of an iteration, so that sprites don't pile up and the
// clearing counts in both times.
constexpr int kItems = 20;

std::string ChoiceText() {
  std::string text = "Select()\n{\n";
  for (int i = 0; i < kItems; ++i)
    text += "Case(\"Choice number " + std::to_string(i) + "\")\n{\n}\n";
  return text + "}\n";
}

struct Scene {
  Scene() {
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
    SystemEnvironmentGet().select_settings[kSelectChoiceLayer] = kTextWindowLayer;
    layer = GraphicLayerCreate(manager, kTextWindowLayer);
    layer->textArea = {10, 5, 586, 700};
    TextCursorHome(*layer);
    context.layer_manager = &manager;
    context.text_window_layer = layer;
    frame = ScriptFramePush(context);
    const std::string text = ChoiceText();
    CompiledScript script;
    ScriptCompile(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), script);
    frame->value_cells.resize(size_t(script.value_cell_count));
    // Select is the first statement, at offset 0, so its length is also the offset of the block
    // behind it. This and the cell count are read before the script is moved into the frame.
    block = int32_t(ScriptStatementLength(script, script.code, 0));
    frame->script = std::move(script);
  }
  void Clear() {
    RecursiveLockGuard guard(RenderLockGet());
    SpritesClear(*layer);
  }

  GraphicLayerManager manager;
  GraphicLayer* layer = nullptr;
  ScriptContext context;
  ScriptFrame* frame = nullptr;
  // Where the choice's block begins, behind its command.
  int32_t block = 0;
};

void BM_SelectBuild20(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    // The list and the build are made anew in each iteration, so their construction and
    // destruction are part of the measured time.
    InputAreaList list(GameWindowGet());
    ChoiceBuild build{scene.context, *scene.frame, list};
    build.choice_layer = scene.layer;
    // Back to the start of the block, so that every iteration reads the same 20 cases.
    scene.frame->next_pc = scene.block;
    ChoiceBlockRead(build);
    benchmark::DoNotOptimize(build.sprites.data());
    scene.Clear();
  }
}
BENCHMARK(BM_SelectBuild20)->Unit(benchmark::kMicrosecond);

void BM_TextSprites40(benchmark::State& state) {
  Scene scene;
  for (auto _ : state) {
    RecursiveLockGuard guard(RenderLockGet());
    // Two sprites per item, at the same place: i = 6 and i = 7 both draw "Choice number 3" at y =
    // 5 + 30 * 3 = 95.
    for (int i = 0; i < kItems * 2; ++i) {
      const std::string text = "Choice number " + std::to_string(i / 2);
      benchmark::DoNotOptimize(TextStringSpriteCreate(*scene.layer, text.c_str(), 0, 0xFFFFFF, 10,
                                                      5 + 30 * (i / 2), -1, 0xFFFFFFFF,
                                                      0xFFFFFFFF));
    }
    SpritesClear(*scene.layer);
  }
}
BENCHMARK(BM_TextSprites40)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarn
