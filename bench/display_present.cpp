// The scenes of the composition benchmark composed and presented in the game window on the
// offscreen driver (Mesa's software rasteriser with LP_NUM_THREADS=4), through GDI rendering
// (compose the dirty rectangle, upload it, one quad) and Direct3D rendering (every surface's
// tiles, batched per surface). Each reports the median and 95th percentile frame time and the
// draw calls per frame. Each present waits until its frame is drawn.
//
// GlyphPresent presents one changed glyph cell against the whole frame (GDI rendering).
//
// Clock/* run the real frame clock for 5 s (Direct3D: S1 redrawn at every tick; GDI: S3 turned
// and scaled every 16 ms by another thread) and report ticks per second and how long each tick
// held the render lock (p50, p99).

#include <benchmark/benchmark.h>

#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "display.h"
#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "platform/presenter.h"
#include "scene.h"
#include "shell/game_window.h"

namespace tarn {
namespace {

enum SceneKind { kS1 = 1, kS2, kS3, kS4 };

void Frames(benchmark::State& state) {
  const bool direct3d = state.range(0) != 0;
  const auto kind = SceneKind(state.range(1));
  Scene scene;
  if (kind != kS4) scene.GlyphsAdd();
  if (kind == kS2) scene.SepiaAdd();
  if (kind == kS3) scene.TransformsPrepare();
  Display display(direct3d, scene);
  if (!display.Ready(state)) return;
  FrameTimes times;
  int32_t step = 0, added = 0;
  const uint64_t calls = PresenterDrawCallCount();
  for (auto _ : state) {
    if (kind == kS4 && added == kGlyphs) {
      state.PauseTiming();
      SpritesClear(*scene.text);
      DirtyRectAll(display.manager());
      display.Present();
      added = 0;
      state.ResumeTiming();
    }
    times.Time([&] {
      if (kind == kS3) scene.TransformsStep(++step);
      if (kind == kS4) {
        scene.GlyphAdd(added++);
      } else {
        DirtyRectAll(display.manager());
      }
      display.Present();
    });
  }
  state.counters["median_us"] = times.Percentile(0.5) / 1000.0;
  state.counters["p95_us"] = times.Percentile(0.95) / 1000.0;
  // The pauses of S4 present too; their calls are a few in thousands.
  state.counters["calls_per_frame"] =
      double(PresenterDrawCallCount() - calls) / double(times.ns.size());
}

std::mutex held_mutex;
FrameTimes held;

void TickObserved(std::chrono::nanoseconds time) {
  std::lock_guard lock(held_mutex);
  held.ns.push_back(double(time.count()));
}

void Clock5s(benchmark::State& state) {
  const bool direct3d = state.range(0) != 0;
  Scene scene;
  scene.GlyphsAdd();
  if (!direct3d) scene.TransformsPrepare();
  Display display(direct3d, scene);
  if (!display.ok()) {
    state.SkipWithError("no game window");
    return;
  }
  for (auto _ : state) {
    held.ns.clear();
    FrameClock& clock = FrameClockGet();
    clock.tickObserver = TickObserved;
    FrameClockStart();
    const auto start = Clock::now();
    int32_t step = 0;
    while (Clock::now() - start < std::chrono::seconds(5)) {
      if (!direct3d) {
        RecursiveLockGuard guard(RenderLockGet());
        scene.TransformsStep(++step);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    FrameClockStop();
    clock.tickObserver = nullptr;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::lock_guard lock(held_mutex);
    state.counters["ticks_per_s"] = double(held.ns.size()) / seconds;
    state.counters["hold_p50_us"] = held.Percentile(0.5) / 1000.0;
    state.counters["hold_p99_us"] = held.Percentile(0.99) / 1000.0;
  }
}

// GDI rendering: one glyph cell of a composed frame changed and presented with its dirty
// rectangle, against the whole frame presented, in runs of each. Reports each median and the
// ratio.
void GlyphPresent(benchmark::State& state) {
  constexpr int32_t kRun = 16;
  Scene scene;
  Display display(false, scene);
  if (!display.Ready(state)) return;
  std::mt19937 random(kSeed);
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight);
  for (uint32_t& pixel : pixels) pixel = random() & 0x00FFFFFF;
  FramePixels frame;
  frame.pixels = reinterpret_cast<const uint8_t*>(pixels.data());
  frame.width = kWidth;
  frame.height = kHeight;
  frame.pitch = kWidth * 4;
  frame.bottom_up = true;
  const WindowHandle window = GameWindowGet().handle;
  RecursiveLockGuard guard(RenderLockGet());
  WindowFramePresent(window, frame);
  FrameTimes glyph, whole;
  int32_t cell = 0;
  for (auto _ : state) {
    for (int32_t i = 0; i < kRun; ++i, ++cell) {
      const int32_t left = 24 + (cell % kGlyphColumns) * kGlyphSide;
      const int32_t top = 390 + (cell / kGlyphColumns % 3) * kGlyphSide;
      for (int32_t y = top; y < top + kGlyphSide; ++y) {
        for (int32_t x = left; x < left + kGlyphSide; ++x) {
          pixels[size_t(kHeight - 1 - y) * kWidth + x] ^= 0x00FFFFFF;
        }
      }
      const FrameRect dirty{left, top, left + kGlyphSide, top + kGlyphSide};
      glyph.Time([&] { WindowFramePresent(window, frame, &dirty); });
    }
    for (int32_t i = 0; i < kRun; ++i) whole.Time([&] { WindowFramePresent(window, frame); });
  }
  const double glyph_us = glyph.Percentile(0.5) / 1000.0;
  const double whole_us = whole.Percentile(0.5) / 1000.0;
  state.counters["glyph_us"] = glyph_us;
  state.counters["whole_us"] = whole_us;
  state.counters["glyph_over_whole"] = glyph_us / whole_us;
}

void Scenes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"d3d", "scene"});
  for (int64_t direct3d : {0, 1}) {
    for (int64_t kind : {kS1, kS2, kS3, kS4}) b->Args({direct3d, kind});
  }
}

BENCHMARK(Frames)->Apply(Scenes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GlyphPresent)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(Clock5s)->ArgName("d3d")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::OffscreenBenchmarksRun(argc, argv);
}
