#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite_array.h"

// Any bytes as the animation block of a ".tng" file, run by sprites of every play mode and
// drawn: the frame interpreter must end every tick, stay inside the frame list and draw only
// inside the pictures.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  static constexpr std::array<int32_t, 9> kModes{0, 2, 3, 4, 5, 102, 103, 104, 105};
  static constexpr std::array<uint32_t, 6> kTicks{0, 1, 16, 50, 100000, 0xFFFFFFFF};
  GraphicLayerManager manager;
  GraphicLayer& layer = *GraphicLayerCreate(manager, 1);
  layer.visible = 1;
  if (!SurfaceCreate(layer.image, 16, 16, 32)) return 0;
  AnimationTableLoad(layer.image.animation, std::span(data, size));
  Surface target;
  if (!SurfaceCreate(target, 24, 24, 32)) return 0;
  const int32_t patterns = std::min(layer.image.animation.patternCount, 8);
  for (int32_t pattern = 0; pattern < patterns; ++pattern) {
    for (int32_t mode : kModes) {
      auto sprite = std::make_unique<Sprite>();
      if (!SpriteGraphicBind(*sprite, &layer.image, pattern, 2, 2, mode, 1)) abort();
      Sprite* raw = sprite.get();
      SpriteAdd(layer, sprite);
      for (uint32_t elapsed : kTicks) {
        SpriteAnimationTick(*raw, elapsed);
        if (!raw->frames.empty() && (raw->frameIndex < 0 || raw->frameIndex >= raw->frameCount())) {
          abort();
        }
        GraphicLayersComposeAll(manager, target, {0, 0, 24, 24});
      }
      SpriteRemove(layer, raw);
    }
  }
  return 0;
}
