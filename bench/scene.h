#pragma once

// The seeded synthetic scenes of the benchmarks at 640 x 480: a background, two 320 x 480
// masked characters and the text window at transmittance 300 with its glyph sprites.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite_array.h"

namespace tarn {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kGlyphs = 69;
constexpr int32_t kGlyphSide = 24;
constexpr int32_t kGlyphColumns = 23;
constexpr uint32_t kSeed = 20261218;
const SurfaceRect kWindow{0, 0, kWidth, kHeight};

// The main of the benchmarks that present: the offscreen driver on Mesa's software rasteriser
// (set before the GL driver loads) and message boxes that answer at once.
inline int OffscreenBenchmarksRun(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("LP_NUM_THREADS", "4", 0);
  setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  setenv("TARN_MESSAGEBOX", "", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

inline void Noise(Surface& s, int32_t w, int32_t h, std::mt19937& random) {
  SurfaceCreate(s, w, h, 32);
  for (size_t i = 0; i < size_t(w) * h; ++i) s.colourPixels[i] = random() & 0x00FFFFFF;
}

// A picture with a soft-edged elliptic silhouette in its mask.
inline void Character(Surface& s, std::mt19937& random) {
  Noise(s, 320, 480, random);
  SurfaceMaskCreate(s);
  s.type = kSurfaceMasked;
  for (int32_t y = 0; y < 480; ++y) {
    for (int32_t x = 0; x < 320; ++x) {
      const double dx = (x - 160) / 130.0;
      const double dy = (y - 260) / 220.0;
      const double edge = std::clamp((std::sqrt(dx * dx + dy * dy) - 0.95) * 20.0, 0.0, 1.0);
      const uint32_t m = static_cast<uint32_t>(edge * 255.0);
      s.Row(s.maskPixels, y)[x] = m * 0x010101u;
    }
  }
}

// A sheet of 23 x 3 glyph cells, each a masked block with a few holes.
inline void GlyphSheet(Surface& s, std::mt19937& random) {
  SurfaceCreate(s, kGlyphColumns * kGlyphSide, 3 * kGlyphSide, 32);
  SurfaceMaskCreate(s);
  s.type = kSurfaceMasked;
  for (size_t i = 0; i < size_t(s.width) * s.height; ++i) {
    s.colourPixels[i] = 0x00F0F0F0;
    s.maskPixels[i] = (random() % 3 == 0) ? 0x00FFFFFF : 0;
  }
}

struct Scene {
  GraphicLayerManager manager;
  Surface frame;
  Surface glyphs;
  GraphicLayer* text = nullptr;
  GraphicLayer* left = nullptr;
  GraphicLayer* right = nullptr;

  Scene() {
    std::mt19937 random(kSeed);
    SurfaceCreate(frame, kWidth, kHeight, 32);
    GraphicLayer* background = Visible(0, 0, 0);
    Noise(background->image, kWidth, kHeight, random);
    left = Visible(1, 0, 0);
    Character(left->image, random);
    right = Visible(2, 320, 0);
    Character(right->image, random);
    text = Visible(kTextWindowLayer, 24, 382);
    Noise(text->image, 592, 98, random);
    text->transmittance = 300;
    GlyphSheet(glyphs, random);
  }

  GraphicLayer* Visible(int32_t number, double x, double y) {
    GraphicLayer* layer = GraphicLayerCreate(manager, number);
    layer->visible = 1;
    layer->x = x;
    layer->y = y;
    return layer;
  }

  void GlyphAdd(int32_t i) {
    auto glyph = std::make_unique<Sprite>();
    const int32_t cell = i % (kGlyphColumns * 3);
    const SpriteFrame f{(cell % kGlyphColumns) * kGlyphSide,
                        (cell / kGlyphColumns) * kGlyphSide,
                        kGlyphSide,
                        kGlyphSide,
                        0,
                        0,
                        0,
                        kFrameShow};
    SpriteFramesBind(*glyph, &glyphs, 10 + (i % kGlyphColumns) * kGlyphSide,
                     5 + (i / kGlyphColumns) * kGlyphSide, 0, 1, &f, 1);
    glyph->kind = kSpriteLayerPicture;
    SpriteAdd(*text, glyph);
  }

  void SepiaAdd() { Visible(15, 0, 0)->image.type = kSurfaceFilterSepia; }

  // One character turns about its middle, the other grows and shrinks about it.
  void TransformsPrepare() {
    left->rotateCentreX = 160;
    left->rotateCentreY = 240;
    right->scaled = 1;
    right->scaleCentreX = 160;
    right->scaleCentreY = 240;
  }

  void TransformsStep(int32_t step) {
    left->angle = (step * 7) % 2000 + 1;
    right->scaleX = right->scaleY = 1.0 + 0.25 * std::sin(step * 0.05);
    GraphicLayerInvalidate(*left);
    GraphicLayerInvalidate(*right);
  }

  void GlyphsAdd() {
    for (int32_t i = 0; i < kGlyphs; ++i) GlyphAdd(i);
  }

  void ComposeWindow() {
    GraphicLayersComposeAll(manager, frame, kWindow);
    manager.dirtyRect = {};
  }

  void ComposeDirty() {
    GraphicLayersComposeAll(manager, frame, manager.dirtyRect);
    manager.dirtyRect = {};
  }
};

using Clock = std::chrono::steady_clock;

struct FrameTimes {
  std::vector<double> ns;

  template <typename F>
  void Time(F&& frame) {
    const auto start = Clock::now();
    frame();
    ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count());
  }

  double Percentile(double p) {
    std::sort(ns.begin(), ns.end());
    const size_t at = static_cast<size_t>(std::ceil(p * ns.size()));
    return ns[std::clamp<size_t>(at, 1, ns.size()) - 1];
  }
};

// The floor: one memcpy of a whole frame.
struct FrameCopy {
  std::vector<uint32_t> from = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0x123456);
  std::vector<uint32_t> to = std::vector<uint32_t>(size_t(kWidth) * kHeight);

  void operator()() {
    std::memcpy(to.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
};

inline double FloorMedianNs() {
  static const double floor = [] {
    FrameCopy copy;
    for (int i = 0; i < 100; ++i) copy();  // warm the caches and the pages
    FrameTimes times;
    for (int i = 0; i < 1000; ++i) times.Time(copy);
    return times.Percentile(0.5);
  }();
  return floor;
}

// Median and 95th percentile of the frame times, and the median as a ratio to the floor.
inline void Report(benchmark::State& state, FrameTimes& times) {
  const double median = times.Percentile(0.5);
  state.counters["median_us"] = median / 1000.0;
  state.counters["p95_us"] = times.Percentile(0.95) / 1000.0;
  state.counters["floor_us"] = FloorMedianNs() / 1000.0;
  state.counters["ratio"] = median / FloorMedianNs();
}

// The floor itself, as a benchmark of its own.
inline void Floor(benchmark::State& state) {
  FrameCopy copy;
  FrameTimes times;
  for (auto _ : state) times.Time(copy);
  Report(state, times);
}

}  // namespace tarn
