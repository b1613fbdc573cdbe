#pragma once

// The weather particles' state: one set for the program. Snow falls from a band across the
// weather area; sakura petals blow over the whole window. The particles are sprites of the
// effect layers (EffectLayerTable), entry n drawing pattern n of the weather picture. The
// frame clock's layer tick reads this state; its writers hold the render lock.

#include <cstdint>

#include "graphics/surface.h"

namespace tarn {

class GraphicLayerManager;

inline constexpr int32_t kWeatherNone = 0;
inline constexpr int32_t kWeatherSnow = 1;
inline constexpr int32_t kWeatherSakura = 2;

struct WeatherState {
  int32_t mode = kWeatherNone;
  // Snow: spawn band from left to right, removal line at bottom. Sakura: the window.
  SurfaceRect area;
  int32_t spawnInterval = 0;  // ms, at least 1 while an effect runs
  int32_t spawnTimer = 0;     // ms until the next spawn
  int32_t wind = 0;           // sakura's sideways push, -5 .. 5
  int32_t particleStep = 0;   // ticks skipped between particle moves
};

WeatherState& WeatherStateGet();
// The particle picture, one of the global objects.
Surface& WeatherSurfaceGet();

// 0 none, 1 snow, 2 sakura.
int32_t WeatherModeGet();
// The particle step for a transition mode: the lower settings move particles less often.
void WeatherParticleStepSet(int32_t transitionMode);
// No weather, and the effect layers hidden, deleted and forgotten (a restart, the sakura stop).
void WeatherRestart(GraphicLayerManager& manager);

}  // namespace tarn
