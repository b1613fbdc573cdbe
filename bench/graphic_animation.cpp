// A 256 x 256 picture scaling, rotating and fading over the 640 x 480 scene, one frame-clock
// tick of 16 ms and its presentation per iteration, in GDI and in Direct3D rendering on the
// offscreen driver. Each reports the median and 95th percentile and the median as ratios to the
// floor (one memcpy of a 640 x 480 frame, measured in the same run) and to the 16 ms of a tick.

#include <benchmark/benchmark.h>

#include <random>

#include "display.h"
#include "graphics/graphic_layers_animate.h"
#include "scene.h"

namespace tarn {
namespace {

constexpr int32_t kPictureSide = 256;
constexpr int32_t kPictureLayer = 5;
constexpr uint32_t kTick = 16;
constexpr double kTickNs = 16e6;

// The picture turning for ever about its middle, growing to 1.5 and back, fading to half and
// back: what the scale, rotation and fade commands set.
void Animations(GraphicLayer& picture) {
  picture.rotateCentreX = picture.rotateCentreY = kPictureSide / 2;
  picture.scaleCentreX = picture.scaleCentreY = kPictureSide / 2;
  picture.rotateMode = 2;
  picture.rotateSpeed = 0.5;
  if (picture.scaleAnimating == 0) {
    picture.scaled = 1;
    const double target = picture.scaleX > 1.25 ? 1.0 : 1.5;
    picture.scaleTargetX = picture.scaleTargetY = target;
    picture.scaleSpeedX = picture.scaleSpeedY = (target - picture.scaleX) / 1000.0;
    picture.scaleAnimating = 1;
  }
  if (picture.transmittanceSpeed == 0.0) {
    picture.transmittanceTarget = picture.transmittance > 250 ? 0 : 500;
    picture.transmittanceSpeed = (picture.transmittanceTarget - picture.transmittance) / 1000.0;
  }
}

void Animated(benchmark::State& state) {
  Scene scene;
  std::mt19937 random(kSeed);
  GraphicLayer* picture = scene.Visible(kPictureLayer, 192, 112);
  Noise(picture->image, kPictureSide, kPictureSide, random);
  picture->image.type = kSurfaceOpaque;
  picture->scaleX = picture->scaleY = 1.0;
  Display display(state.range(0) != 0, scene);
  if (!display.Ready(state)) return;
  FrameTimes times;
  for (auto _ : state) {
    times.Time([&] {
      {
        RecursiveLockGuard guard(RenderLockGet());
        Animations(*picture);
        GraphicLayersAnimate(display.manager(), kTick);
      }
      display.Present();
    });
  }
  Report(state, times);
  state.counters["of_16ms"] = times.Percentile(0.5) / kTickNs;
}

BENCHMARK(Floor)->Unit(benchmark::kMicrosecond);
BENCHMARK(Animated)->ArgName("d3d")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace tarn
