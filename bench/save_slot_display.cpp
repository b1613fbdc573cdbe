// The save-slot display of a page of 10 slots (GraphicCreateSaveData) as a ratio to its floor:
// reading and decoding the same 10 thumbnails, measured in the same run.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "commands/save_data_commands.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/surface_decode.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "shell/system_environment.h"

namespace tarn {
namespace {

// Ten titled slots are written once into a temporary folder; then each iteration runs the display
// command for every slot, followed by the floor, and the ratio divides the two sums. The folder
// becomes the current directory before the environment is initialised and any slot is written.
constexpr int32_t kSlots = 10;

template <typename Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_SaveSlotPage(benchmark::State& state) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("tarn-bench-slots-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  auto context = std::make_unique<ScriptContext>();
  GraphicLayerManager manager;
  context->layer_manager = &manager;
  for (int32_t slot = 1; slot <= kSlots; ++slot) {
    SaveDataSlotWriteTitled(slot, *context, ("slot " + std::to_string(slot)).c_str());
  }
  double ours = 0, floor = 0;
  for (auto _ : state) {
    ours += Seconds([&] {
      for (int32_t slot = 1; slot <= kSlots; ++slot) {
        // Slot 3 gives 103, 3, 0 and 144. The arguments are built from the addresses of these
        // values, so the array has to live until the command returns.
        int32_t values[4] = {100 + slot, slot, 0, slot * 48};
        ScriptArgument arguments[4];
        for (int i = 0; i < 4; ++i) {
          arguments[i] = ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &values[i]);
        }
        benchmark::DoNotOptimize(CommandGraphicCreateSaveData(*context, arguments));
      }
    });
    floor += Seconds([&] {
      for (int32_t slot = 1; slot <= kSlots; ++slot) {
        SaveDataHeaderTexts texts;
        SaveDataCommentsGet(slot, texts);
        // A fresh surface for each slot, so the floor includes allocating and freeing its pixels.
        Surface surface;
        SurfaceDecode(surface, texts.thumbnail);
        benchmark::DoNotOptimize(surface.colourPixels);
      }
    });
  }
  state.counters["ratio"] = ours / floor;
  // The manager was declared after the context and is therefore destroyed first; clearing the
  // pointer keeps the context from outliving what it points to.
  context->layer_manager = nullptr;
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_SaveSlotPage)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace tarn
