// Compiles a generated script of about 1 MB of typical statements; reports bytes per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <span>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp932.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_context.h"
#include "script/script_file.h"
#include "script/script_frame.h"

namespace {

constexpr size_t kScriptSize = 1 << 20;

// Text output, assignments with expressions and element indexes, blocks, labels, jumps and
// nested calls, as a scenario script has them.
std::string ScriptGenerate(size_t size = kScriptSize) {
  const std::string text = tarn::Utf8ToCp932("「今日はいい天気ですね。」");
  std::string script;
  for (int i = 0; script.size() < size; ++i) {
    std::string n = std::to_string(i);
    script += "scene" + n + "\n";
    script += "GraphicLoad(1, \"bg" + n + ".tng\", 0, 0) // background\n";
    script += "StrOut(\"" + text + "\")\n";
    script += "KeyWait()\n";
    script += "Flag[" + std::to_string(i % 1000) + "] = Flag[" + std::to_string(i % 7) + "] + " +
              n + " * -2\n";
    script += "String[Flag[1] + 1] = \"name\" \"" + n + "\"\n";
    script += "If(Flag[" + std::to_string(i % 5) + "] = 1) {\n  SoundPlay(" +
              std::to_string(i % 30) + ")\n} else {\n  Wait(Random(100) + 10)\n}\n";
    script += "ScriptJump(scene" + n + ")\n";
  }
  return script;
}

void BM_ScriptCompile(benchmark::State& state) {
  setenv("TARN_MESSAGEBOX", "", 1);
  const std::string script = ScriptGenerate();
  const std::span bytes(reinterpret_cast<const uint8_t*>(script.data()), script.size());
  for (auto _ : state) {
    tarn::CompiledScript compiled;
    if (!tarn::ScriptCompile(bytes, compiled)) state.SkipWithError("the script did not compile");
    benchmark::DoNotOptimize(compiled.code.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMillisecond);

// A call into a long scenario: the frame gets the kept script and finds the label at its end,
// against the push of an empty frame (the floor of any call).
void BM_ScriptCallFarLabel(benchmark::State& state) {
  setenv("TARN_MESSAGEBOX", "", 1);
  const size_t size = size_t(state.range(0)) << 20;
  char folder_template[] = "/tmp/tarn-bench-XXXXXX";
  const char* folder = mkdtemp(folder_template);
  if (folder == nullptr || chdir(folder) != 0) {
    state.SkipWithError("no folder");
    return;
  }
  {
    std::ofstream out("scenario.txt", std::ios::binary);
    out << ScriptGenerate(size) << "far_label\nWait(1)\n";
  }
  // A settled file, as a game's files are.
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, "scenario.txt", old_times, 0);
  tarn::ScriptFrame warm;
  tarn::ScriptFileLoad(warm, "scenario.txt");
  for (auto _ : state) {
    tarn::ScriptFrame frame;
    tarn::ScriptFileLoad(frame, "scenario.txt");
    const auto found = frame.label_index->find("far_label");
    benchmark::DoNotOptimize(found);
  }
  std::remove("scenario.txt");
}
BENCHMARK(BM_ScriptCallFarLabel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ScriptFramePush(benchmark::State& state) {
  tarn::ScriptContext context;
  for (auto _ : state) {
    tarn::ScriptFrame* frame = tarn::ScriptFramePush(context);
    tarn::ScriptFrameRemove(context, frame);
  }
}
BENCHMARK(BM_ScriptFramePush)->Unit(benchmark::kMicrosecond);

}  // namespace
