// Transition frames at 640 x 480 (the 32 types, the rule-image levels and the shakes): each run
// whole with sleeps that take no time, in software drawing (one core) and in Direct3D rendering on
// the offscreen driver (Mesa's software rasteriser, LP_NUM_THREADS=4, each present waiting until
// drawn, presented at every sleep as the frame clock would). Each reports the time per frame (per
// sleep) and its ratio to one memcpy of a whole frame measured in the same run; the blend kernels
// likewise per frame.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose_3d.h"
#include "graphics/pixel_kernels.h"
#include "platform/presenter.h"
#include "scene.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"
#include "transitions/transition_clock.h"

namespace tarn {
namespace {

using Ns = std::chrono::duration<double, std::nano>;

double FloorNs() {
  static const double floor = [] {
    std::vector<uint32_t> from(size_t(kWidth) * kHeight, 0x123456), to(from.size());
    FrameTimes times;
    for (int i = 0; i < 1100; ++i) {
      times.Time([&] {
        std::memcpy(to.data(), from.data(), from.size() * 4);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
      });
    }
    return times.Percentile(0.5);
  }();
  return floor;
}

void Report(benchmark::State& state, double ns_per_frame) {
  state.counters["ms_per_frame"] = ns_per_frame / 1e6;
  state.counters["ratio"] = ns_per_frame / FloorNs();
}

// Sleeps take no time; in Direct3D each one presents the frame the frame clock would show.
class FrameClockStandIn : public TransitionClock {
 public:
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override {
    ++frames;
    if (present) WindowUpdateLocked(GameWindowGet());
    now += ms;
  }
  void Yield() override { now += 1; }
  uint32_t now = 0;
  int64_t frames = 0;
  bool present = false;
};

// The game window with an old and a new full-window picture.
class Stage {
 public:
  explicit Stage(bool direct3d) : window_(GameWindowGet()) {
    window_.width = kWidth;
    window_.height = kHeight;
    if (direct3d) {
      UiThreadInit();
      window_.WindowCreate();
      DisplayStateGet().direct3D = true;
      Direct3DDeviceCreate(window_.handle, kWidth, kHeight, false, false, false);
      PresenterFinishSet(true);
    }
    SurfaceCreate(window_.shown_image, kWidth, kHeight, 32);
    SurfaceCreate(window_.composed_frame, kWidth, kHeight, 32);
    if (!window_.layer_manager) window_.layer_manager = std::make_unique<GraphicLayerManager>();
    layer_ = GraphicLayerCreate(*window_.layer_manager, 0);
    layer_->visible = 1;
    SurfaceCreate(layer_->image, kWidth, kHeight, 32);
    Paint(0x203040);
    DirtyRectAll(*window_.layer_manager);
    window_.layer_manager->captureRequest = 1;
    WindowUpdateLocked(window_);
    clock_.present = direct3d;
    TransitionClockSet(&clock_);
    SystemEnvironment& e = SystemEnvironmentGet();
    e.transition_mode = 2;
    e.transition_wait_type = 0;
  }

  ~Stage() {
    TransitionClockSet(nullptr);
    PresenterFinishSet(false);
    {
      RecursiveLockGuard guard(RenderLockGet());
      window_.layer_manager = std::make_unique<GraphicLayerManager>();
      if (DisplayStateGet().direct3D) {
        Direct3DRelease();
        DisplayStateGet().direct3D = false;
        DisplayStateGet().gameWindow = kNoWindow;
      }
    }
    if (window_.handle != kNoWindow) {
      window_.WindowDestroy();
      UiThreadShutdown();
    }
  }

  bool ok(bool direct3d) const { return !direct3d || Direct3DRendering(); }

  // One transition to the other picture: the time per frame.
  double Run(int32_t type) {
    return Run([&] { TransitionRun(window_, type, -1, nullptr); });
  }

  // Transitions follow a held screen; shakes run on the picture as it is shown.
  double Run(const std::function<void()>& transition, bool held = true) {
    Paint(flip_ ? 0x203040 : 0xC0A080);
    flip_ = !flip_;
    window_.drawing_held = held ? 1 : 0;
    const int64_t frames = clock_.frames;
    const auto start = Clock::now();
    transition();
    const double ns = Ns(Clock::now() - start).count();
    return ns / double(std::max<int64_t>(1, clock_.frames - frames));
  }

  void Capture() {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayersCaptureScreen(*window_.layer_manager, window_.composed_frame);
  }

 private:
  void Paint(uint32_t rgb) {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t i = 0; i < kWidth * kHeight; ++i) layer_->image.colourPixels[i] = rgb + (i & 0xFF);
    layer_->image.tiles.clear();
    DirtyRectAll(*window_.layer_manager);
  }

  GameWindow& window_;
  GraphicLayer* layer_ = nullptr;
  FrameClockStandIn clock_;
  bool flip_ = false;
};

// One stage in the renderer the benchmark's first argument names: `frame` gives the time of one
// frame on it, once an iteration; the median is reported.
void StageFrames(benchmark::State& state, bool direct3d,
                 const std::function<double(Stage&)>& frame) {
  Stage stage(direct3d);
  if (!stage.ok(direct3d)) {
    state.SkipWithError("no Direct3D device");
    return;
  }
  FrameTimes times;
  for (auto _ : state) times.ns.push_back(frame(stage));
  Report(state, times.Percentile(0.5));
}

void Frames(benchmark::State& state) {
  const bool direct3d = state.range(0) != 0;
  const int32_t type = int32_t(state.range(1));
  // The software slide yields instead of sleeping: one frame per pixel of travel.
  const bool slide = !direct3d && type >= 29;
  const double per_run_frames = slide ? (type <= 30 ? kWidth : kHeight) : 1;
  StageFrames(state, direct3d, [&](Stage& stage) { return stage.Run(type) / per_run_frames; });
}

// Rule-image levels (kind 1 hard, 2 soft) over a radial rule, 1000 ms: 256 levels.
void RuleFrames(benchmark::State& state) {
  const int32_t kind = int32_t(state.range(1));
  Surface rule;
  SurfaceCreate(rule, kWidth, kHeight, 32);
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) {
      rule.Row(rule.colourPixels, y)[x] = uint32_t((x + y) * 255 / (kWidth + kHeight)) * 0x010101u;
    }
  }
  StageFrames(state, state.range(0) != 0, [&](Stage& stage) {
    return stage.Run([&] { UserTransitionRun(GameWindowGet(), kind, rule, 1000, nullptr); });
  });
}

// Shake frames: the alternating shake (1) and the jitter (5).
void ShakeFrames(benchmark::State& state) {
  const int32_t type = int32_t(state.range(1));
  StageFrames(state, state.range(0) != 0, [&](Stage& stage) {
    return stage.Run([&] { EffectRun(GameWindowGet(), type, -1, 5); }, false);
  });
}

void LevelBlend(benchmark::State& state) {
  const PixelKernels& kernels = state.range(0) ? PixelKernelsFast() : PixelKernelsPlain();
  const size_t n = size_t(kWidth) * kHeight;
  std::vector<uint32_t> old(n, 0x102030), fresh(n, 0xF0E0D0), out(n);
  FrameTimes times;
  uint32_t k = 0;
  for (auto _ : state) {
    times.Time([&] {
      kernels.levelBlend(out.data(), old.data(), fresh.data(), int32_t(n), ++k & 0xFF, 8);
      benchmark::DoNotOptimize(out.data());
    });
  }
  Report(state, times.Percentile(0.5));
}

// The soft wipe's band: its 255 blended pixels in every row of a frame.
void GradientMix(benchmark::State& state) {
  const PixelKernels& kernels = state.range(0) ? PixelKernelsFast() : PixelKernelsPlain();
  std::vector<uint32_t> old(size_t(kWidth) * kHeight, 0x102030), fresh(old.size(), 0xF0E0D0),
      out(old.size());
  FrameTimes times;
  for (auto _ : state) {
    times.Time([&] {
      for (int32_t y = 0; y < kHeight; ++y) {
        const size_t row = size_t(y) * kWidth;
        kernels.gradientMix(out.data() + row, old.data() + row, fresh.data() + row, 255, 255, -1);
      }
      benchmark::DoNotOptimize(out.data());
    });
  }
  Report(state, times.Percentile(0.5));
}

// The one-off capture of the new picture that the CPU-drawn types take in Direct3D rendering.
void NewPictureCapture(benchmark::State& state) {
  StageFrames(state, true, [](Stage& stage) {
    FrameTimes once;
    once.Time([&] { stage.Capture(); });
    return once.ns.front();
  });
}

void TypeArguments(benchmark::internal::Benchmark* b) {
  for (int64_t direct3d : {0, 1}) {
    for (int64_t type = 1; type <= 32; ++type) b->Args({direct3d, type});
  }
}

BENCHMARK(Frames)
    ->ArgNames({"d3d", "type"})
    ->Apply(TypeArguments)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(LevelBlend)->ArgName("sse2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(GradientMix)->ArgName("sse2")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(NewPictureCapture)->Unit(benchmark::kMillisecond);
BENCHMARK(RuleFrames)
    ->ArgNames({"d3d", "kind"})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1, 1})
    ->Args({1, 2})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ShakeFrames)
    ->ArgNames({"d3d", "type"})
    ->Args({0, 1})
    ->Args({0, 5})
    ->Args({1, 1})
    ->Args({1, 5})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarn

int main(int argc, char** argv) {
  return tarn::OffscreenBenchmarksRun(argc, argv);
}
