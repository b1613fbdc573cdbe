#pragma once

// Everything on screen that moves without a script instruction: one tick of the layers'
// movement, fades, scale and rotation, the weather particles and the sprites' frames.

#include <cstdint>

namespace tarn {

class GraphicLayerManager;

// The caller holds the render lock. True when something changed that needs presenting.
bool GraphicLayersAnimate(GraphicLayerManager& manager, uint32_t elapsed);
// The same, with movement, fades, scale, rotation and weather advanced by `motion_elapsed` and
// the sprites' frame times by `elapsed` (after a long sleep, what started during it moves from
// its start).
bool GraphicLayersAnimate(GraphicLayerManager& manager, uint32_t elapsed, uint32_t motion_elapsed);
// Under the render lock: milliseconds until a tick would change something. 0 while anything
// moves, fades, scales, turns or falls; else the nearest sprite frame change; kInfinite when
// nothing animates.
uint32_t GraphicLayersNextChange(const GraphicLayerManager& manager);
// 0 none, 1 snow, 2 sakura.
int32_t WeatherModeGet();

}  // namespace tarn
