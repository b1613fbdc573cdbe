// The frame clock's layer tick with ten snow layers of 1000 particles each over the 640 x 480
// scene, and the software composition of the rectangle it dirtied, as ratios to the floor: one
// memcpy of a whole 640 x 480 frame, measured in the same run.

#include <benchmark/benchmark.h>

#include <random>

#include "graphics/graphic_layers_animate.h"
#include "graphics/render_lock.h"
#include "graphics/weather.h"
#include "scene.h"
#include "shell/random_range.h"

namespace tarn {
namespace {

constexpr int32_t kFlakeSide = 8;
constexpr int32_t kFirstEffectLayer = 40;
constexpr uint32_t kTick = 16;

struct SnowScene : Scene {
  SnowScene() {
    Surface& picture = WeatherSurfaceGet();
    std::mt19937 random(kSeed);
    Noise(picture, kFlakeSide * kEffectLayerCount, kFlakeSide, random);
    picture.type = kSurfaceOpaque;
    AnimationTable& table = picture.animation;
    table = AnimationTable{};
    for (int32_t n = 0; n < kEffectLayerCount; ++n) {
      table.patternStart.push_back(n);
      table.patternLength.push_back(1);
      table.records.push_back({n * kFlakeSide, 0, kFlakeSide, kFlakeSide, 0, 0, 0, kFrameShow});
      EffectLayerTable()[size_t(n)] = kFirstEffectLayer + n;
      Visible(kFirstEffectLayer + n, 0, 0);
    }
    table.recordCount = table.patternCount = kEffectLayerCount;
    WeatherState& weather = WeatherStateGet();
    weather.mode = kWeatherSnow;
    weather.area = kWindow;
    weather.spawnInterval = 1;  // enough spawns to keep every layer full
    RandomSeedSet(kSeed);
    // Fill the layers, then let the particles spread over the whole window.
    for (int i = 0; i < 1200; ++i) Tick();
  }
  ~SnowScene() {
    WeatherStateGet() = WeatherState{};
    EffectLayerTable().fill(kEffectLayerNone);
    SurfaceRelease(WeatherSurfaceGet());
  }
  void Tick() {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayersAnimate(manager, kTick);
  }
};

void SnowTick(benchmark::State& state) {
  SnowScene scene;
  FrameTimes times;
  for (auto _ : state) {
    times.Time([&] { scene.Tick(); });
    scene.manager.dirtyRect = {};
  }
  Report(state, times);
}

void SnowTickAndCompose(benchmark::State& state) {
  SnowScene scene;
  FrameTimes times;
  for (auto _ : state) {
    times.Time([&] {
      scene.Tick();
      scene.ComposeDirty();
    });
  }
  Report(state, times);
}

BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnowTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(SnowTickAndCompose)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarn
