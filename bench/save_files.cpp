// Save files of a state with 1000 strings and 8 sounds, and of the same state with the S3 scene
// of scene.h and four script frames: the save (build and atomic write) as a ratio to writing
// and syncing the same bytes, and the parse and apply as a ratio to reading them and copying
// them once, both floors measured in the same run.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "scene.h"
#include "script/script_compiler.h"
#include "script/script_context.h"
#include "shell/system_environment.h"
#include "sound/sound_lock.h"

namespace tarn {
namespace {

// Each benchmark alternates the real operation with its floor inside one loop and divides the
// summed times, so drift in disk or processor speed touches both. The library's own time covers
// the two together; the "ratio" counter is the figure to read. SaveWrite and SaveParseAndApply
// work on the context they are given, or build a plain one with StateMake when it is null. Folder
// makes a temporary directory current, so it must exist before the relative file names are used.
constexpr const char* kName = "bench.sav";

struct Folder {
  Folder() {
    // The process id keeps two runs at the same time out of each other's files.
    path = std::filesystem::temp_directory_path() / ("tarn-bench-save-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
    std::filesystem::current_path(path);
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
  }
  ~Folder() {
    // Steps out first, so that the process is not left with a deleted current directory.
    std::filesystem::current_path("/");
    std::filesystem::remove_all(path);
  }
  std::filesystem::path path;
};

std::unique_ptr<ScriptContext> StateMake() {
  auto context = std::make_unique<ScriptContext>();
  // The strings lie seven apart, at indices 0 to 6993, so the state is sparse rather than one
  // solid block.
  for (int i = 0; i < 1000; ++i) context->strings[i * 7] = "string number " + std::to_string(i);
  for (int i = 0; i < 65536; i += 3) context->flags[i] = i;
  // Held until the function returns, so all eight sounds are created and named under the lock.
  SoundLockGuard guard(SoundLock());
  for (int i = 0; i < 8; ++i) {
    SoundObject* sound = context->sound_manager.SoundCreate(i);
    sound->NameSet("sound" + std::to_string(i) + ".ogg");
  }
  return context;
}

// Measures elapsed time, not processor time, so waiting for the disk counts.
template <typename Run>
double Seconds(Run run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WriteAndSync(const std::vector<uint8_t>& bytes) {
  // O_TRUNC empties the file first, so each pass writes the full length again.
  const int fd = ::open("floor.bin", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  benchmark::DoNotOptimize(::write(fd, bytes.data(), bytes.size()));
  ::fsync(fd);
  ::close(fd);
}

// The S3 scene (two transformed characters, the text window with its glyphs) and four frames.
struct SceneState {
  SceneState() {
    scene.GlyphsAdd();
    scene.TransformsPrepare();
    scene.TransformsStep(10);
    // The manager belongs to scene; the context only borrows it, and the destructor takes it back
    // before either member is destroyed.
    context->layer_manager = &scene.manager;
    const std::string text = "Flag[1] = 1 StrOut(\"text\") KeyWait() Flag[2] = Flag[1] + 2";
    for (int i = 0; i < 4; ++i) {
      ScriptFrame* frame = ScriptFramePush(*context);
      // Compiled afresh for each frame, because the move below hands the result over to it.
      CompiledScript script;
      ScriptCompile({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, script);
      frame->script = std::move(script);
      frame->script_name = "scene" + std::to_string(i) + ".tns";
    }
  }
  ~SceneState() {
    ScriptContextFramesClear(*context);
    context->layer_manager = nullptr;
  }
  Scene scene;
  std::unique_ptr<ScriptContext> context = StateMake();
};

void SaveWrite(benchmark::State& state, ScriptContext* given) {
  Folder folder;
  std::unique_ptr<ScriptContext> made;
  if (given == nullptr) made = StateMake();
  ScriptContext* context = given != nullptr ? given : made.get();
  // Built once outside the loop: the floor writes the bytes of a real save without paying for
  // building them.
  const std::vector<uint8_t> bytes = SaveDataBuild(kName, *context, "title");
  double ours = 0, floor = 0;
  for (auto _ : state) {
    ours += Seconds([&] { SaveDataWrite(kName, *context, "title"); });
    floor += Seconds([&] { WriteAndSync(bytes); });
  }
  state.counters["bytes"] = double(bytes.size());
  state.counters["ratio"] = ours / floor;
}

void SaveParseAndApply(benchmark::State& state, ScriptContext* given) {
  Folder folder;
  std::unique_ptr<ScriptContext> made;
  if (given == nullptr) made = StateMake();
  ScriptContext* context = given != nullptr ? given : made.get();
  // Written once; the loop only reads this file, so both sides load the same bytes on each pass.
  SaveDataWrite(kName, *context, "title");
  double ours = 0, floor = 0;
  std::vector<uint8_t> copy;
  for (auto _ : state) {
    ours += Seconds([&] {
      const auto file = SaveDataParse(FileReadAll(kName).data);
      // Applies the save to the context it was made from, and a null parse result applies nothing.
      if (file != nullptr) SaveDataRead(kName, *context, *file);
    });
    floor += Seconds([&] {
      const FileReadResult read = FileReadAll(kName);
      // Allocates on the first pass only, since the file keeps its size; later passes measure just
      // the read and the copy.
      copy.resize(read.data.size());
      std::memcpy(copy.data(), read.data.data(), read.data.size());
      benchmark::DoNotOptimize(copy.data());
    });
  }
  state.counters["ratio"] = ours / floor;
}

void BM_SaveWrite(benchmark::State& state) {
  SaveWrite(state, nullptr);
}
void BM_SaveParseAndApply(benchmark::State& state) {
  SaveParseAndApply(state, nullptr);
}
void BM_SaveWriteSceneS3(benchmark::State& state) {
  // Declared here so that the scene outlives the whole measurement, which holds only a plain
  // pointer to its context.
  SceneState scene;
  SaveWrite(state, scene.context.get());
}
void BM_SaveParseAndApplySceneS3(benchmark::State& state) {
  SceneState scene;
  SaveParseAndApply(state, scene.context.get());
}
BENCHMARK(BM_SaveWrite)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SaveParseAndApply)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SaveWriteSceneS3)->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_SaveParseAndApplySceneS3)->Unit(benchmark::kMillisecond)->Iterations(30);

}  // namespace
}  // namespace tarn
