// Software composition of seeded synthetic scenes at 640 x 480 on one core. Each scene reports
// the median and the 95th percentile of its frame times and their ratio to the floor: one
// memcpy of a whole 640 x 480 frame, measured in the same run.
//
// S1 a background, two 320 x 480 masked characters, the text window at transmittance 300 with
//    69 glyph sprites, the whole window composed per frame;
// S2 S1 with a sepia filter layer on top;
// S3 S1 with one character rotating and the other scaling;
// S4 69 glyphs added one at a time, each frame composing only the glyph's dirty rectangle.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite_array.h"
#include "scene.h"

namespace tarn {
namespace {

void S1(benchmark::State& state) {
  Scene scene;
  scene.GlyphsAdd();
  FrameTimes times;
  for (auto _ : state) times.Time([&] { scene.ComposeWindow(); });
  Report(state, times);
}

void S2(benchmark::State& state) {
  Scene scene;
  scene.GlyphsAdd();
  scene.SepiaAdd();
  FrameTimes times;
  for (auto _ : state) times.Time([&] { scene.ComposeWindow(); });
  Report(state, times);
}

void S3(benchmark::State& state) {
  Scene scene;
  scene.GlyphsAdd();
  scene.TransformsPrepare();
  int32_t step = 0;
  FrameTimes times;
  for (auto _ : state) {
    times.Time([&] {
      scene.TransformsStep(++step);
      scene.ComposeWindow();
    });
  }
  Report(state, times);
}

void S4(benchmark::State& state) {
  Scene scene;
  scene.ComposeWindow();
  int32_t added = 0;
  FrameTimes times;
  for (auto _ : state) {
    if (added == kGlyphs) {
      state.PauseTiming();
      SpritesClear(*scene.text);
      scene.ComposeWindow();
      added = 0;
      state.ResumeTiming();
    }
    times.Time([&] {
      scene.GlyphAdd(added++);
      scene.ComposeDirty();
    });
  }
  Report(state, times);
}

BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(S1)->Unit(benchmark::kMicrosecond);
BENCHMARK(S2)->Unit(benchmark::kMicrosecond);
BENCHMARK(S3)->Unit(benchmark::kMicrosecond);
BENCHMARK(S4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarn
