// Compiles a generated script of about 1 MB of typical statements; reports bytes per second
// and the peak heap the compile holds per byte of text, the pages it maps too.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <new>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/cp932.h"
#include "platform/memory_pages.h"
#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "script/script_file.h"
#include "script/script_frame.h"

namespace {

// Live heap bytes, counted by the replaced operator new and delete below and by the watcher of
// page blocks.
std::atomic<size_t> heap_live{0};
std::atomic<size_t> heap_peak{0};

void HeapGrown(size_t bytes) {
  const size_t live = heap_live += bytes;
  size_t peak = heap_peak.load();
  while (live > peak && !heap_peak.compare_exchange_weak(peak, live)) {
  }
}

void* HeapTake(size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  HeapGrown(malloc_usable_size(block));
  return block;
}

void HeapGive(void* block) {
  if (block == nullptr) return;
  heap_live -= malloc_usable_size(block);
  std::free(block);
}

// What the engine's page blocks (large compiled lists) hold counts as heap.
void PagesChange(ptrdiff_t change) {
  if (change >= 0) {
    HeapGrown(size_t(change));
  } else {
    heap_live -= size_t(-change);
  }
}

}  // namespace

void* operator new(size_t size) {
  return HeapTake(size);
}
void* operator new[](size_t size) {
  return HeapTake(size);
}
void operator delete(void* block) noexcept {
  HeapGive(block);
}
void operator delete[](void* block) noexcept {
  HeapGive(block);
}
void operator delete(void* block, size_t) noexcept {
  HeapGive(block);
}
void operator delete[](void* block, size_t) noexcept {
  HeapGive(block);
}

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

// A loaded file's text is compiled where it lies, as the engine does; the copy it starts from
// is made outside the timing and the heap count.
void BM_ScriptCompile(benchmark::State& state) {
  setenv("TARN_MESSAGEBOX", "", 1);
  tarn::PagesWatch(PagesChange);
  const std::string script = ScriptGenerate();
  size_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint8_t> text(script.begin(), script.end());
    tarn::CompiledScript compiled;
    const size_t before = heap_live.load();
    heap_peak = before;
    state.ResumeTiming();
    if (!tarn::ScriptCompileInPlace(text, compiled)) {
      state.SkipWithError("the script did not compile");
    }
    peak = std::max(peak, heap_peak.load() - before);
    benchmark::DoNotOptimize(compiled.code.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * script.size()));
  // Everything the compile allocates counts, its output too.
  state.counters["peak_heap_per_text_byte"] = double(peak) / double(script.size());
}
BENCHMARK(BM_ScriptCompile)->Unit(benchmark::kMillisecond);

// A scenario of state.range(0) MiB ending in "far_label" and the given statements, settled
// (as a game's files are) and kept by one load; false when it could not be written.
bool ScenarioPlant(benchmark::State& state, const std::string& far_statements) {
  setenv("TARN_MESSAGEBOX", "", 1);
  char folder_template[] = "/tmp/tarn-bench-XXXXXX";
  const char* folder = mkdtemp(folder_template);
  if (folder == nullptr || chdir(folder) != 0) {
    state.SkipWithError("no folder");
    return false;
  }
  {
    std::ofstream out("scenario.txt", std::ios::binary);
    out << ScriptGenerate(size_t(state.range(0)) << 20) << "far_label\n" << far_statements;
  }
  struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  utimensat(AT_FDCWD, "scenario.txt", old_times, 0);
  tarn::ScriptFrame warm;
  return tarn::ScriptFileLoad(warm, "scenario.txt");
}

// A call into a long scenario: the frame gets the kept script and finds the label at its end,
// against the push of an empty frame (the floor of any call).
void BM_ScriptCallFarLabel(benchmark::State& state) {
  if (!ScenarioPlant(state, "Wait(1)\n")) return;
  for (auto _ : state) {
    tarn::ScriptFrame frame;
    tarn::ScriptFileLoad(frame, "scenario.txt");
    const auto found = frame.label_index->find("far_label");
    benchmark::DoNotOptimize(found);
  }
  std::remove("scenario.txt");
}
BENCHMARK(BM_ScriptCallFarLabel)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// The same call, then the label's statement runs: an index computed into a temporary and a
// nested call's result in a value cell, the first writes a frame makes.
void BM_ScriptCallFarLabelAndRun(benchmark::State& state) {
  if (!ScenarioPlant(state, "Flag[Flag[1] + 1] = Random(3) + 1\n")) return;
  tarn::ScriptContext context;
  for (auto _ : state) {
    tarn::ScriptFrame* frame = tarn::ScriptFramePush(context);
    tarn::ScriptFileLoad(*frame, "scenario.txt");
    const tarn::ScriptToken* label = frame->TokenAt(uint32_t(frame->label_index->at("far_label")));
    frame->PoolIntegerGet(label->value, frame->pc);
    tarn::ScriptExecute(context);
    tarn::ScriptFrameRemove(context, frame);
  }
  std::remove("scenario.txt");
}
BENCHMARK(BM_ScriptCallFarLabelAndRun)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_ScriptFramePush(benchmark::State& state) {
  tarn::ScriptContext context;
  for (auto _ : state) {
    tarn::ScriptFrame* frame = tarn::ScriptFramePush(context);
    tarn::ScriptFrameRemove(context, frame);
  }
}
BENCHMARK(BM_ScriptFramePush)->Unit(benchmark::kMicrosecond);

}  // namespace
