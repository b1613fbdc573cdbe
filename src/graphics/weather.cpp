/*
 * Holds the program's one weather state and particle picture, sets how often particles move and
 * turns the weather off. Both objects are function-local statics, built at first use and shared by
 * the callers. Changes to the state here are made under the render lock.
 */
#include "graphics/weather.h"

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"

namespace tarn {

namespace {

// Ticks skipped between particle moves, by transition mode.
constexpr int32_t kParticleStepLow = 2;     // modes -1 and 0
constexpr int32_t kParticleStepMiddle = 1;  // mode 1
constexpr int32_t kParticleStepFull = 0;    // mode 2

}  // namespace

WeatherState& WeatherStateGet() {
  static WeatherState state;
  return state;
}

Surface& WeatherSurfaceGet() {
  static Surface surface;
  return surface;
}

int32_t WeatherModeGet() {
  return WeatherStateGet().mode;
}

void WeatherParticleStepSet(int32_t transitionMode) {
  RecursiveLockGuard guard(RenderLockGet());
  int32_t step = kParticleStepFull;
  if (transitionMode <= 0) {
    step = kParticleStepLow;
  } else if (transitionMode == 1) {
    step = kParticleStepMiddle;
  }
  WeatherStateGet().particleStep = step;
}

void WeatherRestart(GraphicLayerManager& manager) {
  RecursiveLockGuard guard(RenderLockGet());
  WeatherStateGet().mode = kWeatherNone;
  // Taken by reference so that the entry itself can be reset; a number whose layer is already gone
  // is forgotten too.
  for (int32_t& number : EffectLayerTable()) {
    if (number == kEffectLayerNone) continue;
    if (GraphicLayer* layer = GraphicLayerFind(manager, number)) {
      GraphicLayerVisibleSet(*layer, 0);
      GraphicLayerDelete(manager, number);
    }
    number = kEffectLayerNone;
  }
}

}  // namespace tarn
