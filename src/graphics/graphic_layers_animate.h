#pragma once

// Everything on screen that moves without a script instruction: one tick of the layers'
// movement, fades, scale and rotation, the weather particles and the sprites' frames.

#include <cstdint>

namespace tarn {

class GraphicLayerManager;

// The caller holds the render lock. True when something changed that needs presenting.
bool GraphicLayersAnimate(GraphicLayerManager& manager, uint32_t elapsed);
// 0 none, 1 snow, 2 sakura.
int32_t WeatherModeGet();

}  // namespace tarn
