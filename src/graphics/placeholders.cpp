#include "graphics/graphic_layers_animate.h"

namespace tarn {

// Replaced by the layer animation; until then nothing moves by itself.
bool GraphicLayersAnimate(GraphicLayerManager&, uint32_t) {
  return false;
}
int32_t WeatherModeGet() {
  return 0;
}

}  // namespace tarn
