// Compiles a generated script of about 1 MB of typical statements; reports bytes per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/cp932.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"

namespace {

constexpr size_t kScriptSize = 1 << 20;

// Text output, assignments with expressions and element indexes, blocks, labels, jumps and
// nested calls, as a scenario script has them.
std::string ScriptGenerate() {
  const std::string text = tarn::Utf8ToCp932("「今日はいい天気ですね。」");
  std::string script;
  for (int i = 0; script.size() < kScriptSize; ++i) {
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

}  // namespace
