#pragma once

// The graphic layers of a window, sorted by ascending number (higher numbers lie on top), the
// dirty rectangle still to be composed and presented, the camera offsets of the screen shake, a
// capture request and an optional cache picture of the lower layers.

#include <cstdint>
#include <limits>
#include <memory>

#include "graphics/graphic_layer.h"
#include "graphics/surface.h"

namespace tarn {

// Layer numbers with a fixed role.
inline constexpr int32_t kTextWindowLayer = 10;
inline constexpr int32_t kSecondScreenLayer = 11;
inline constexpr int32_t kTransitionLayer = 0x7FFFFFFF;

inline constexpr int32_t kLayerNumberLowest = std::numeric_limits<int32_t>::min();
inline constexpr int32_t kLayerNumberHighest = std::numeric_limits<int32_t>::max();
// A clip rectangle that cuts nothing.
inline constexpr SurfaceRect kClipUnbounded{kLayerNumberLowest, kLayerNumberLowest,
                                            kLayerNumberHighest, kLayerNumberHighest};
// The dirty rectangle that stands for the whole window.
inline constexpr SurfaceRect kDirtyRectWindow{0, 0, 9999, 9999};

class GraphicLayerManager {
 public:
  GraphicLayerManager() = default;
  ~GraphicLayerManager();  // GraphicLayersDeleteAll
  GraphicLayerManager(const GraphicLayerManager&) = delete;
  GraphicLayerManager& operator=(const GraphicLayerManager&) = delete;

  GraphicLayer* first = nullptr;
  GraphicLayer* last = nullptr;
  SurfaceRect dirtyRect;
  float cameraX = 0.0f;
  float cameraY = 0.0f;
  float cameraZ = 0.0f;
  uint8_t captureRequest = 0;
  int32_t particleElapsed = 0;
  int32_t particleCountdown = 0;
  std::unique_ptr<Surface> cacheImage;
  int32_t cacheNumber = 0;
};

// Inserts a new layer after every layer whose number is not greater.
GraphicLayer* GraphicLayerCreate(GraphicLayerManager& manager, int32_t number);
// The first layer with the number, or null. Takes no lock.
GraphicLayer* GraphicLayerFind(GraphicLayerManager& manager, int32_t number);
// Sprites of any layer that show the deleted layer's picture lose it.
bool GraphicLayerDelete(GraphicLayerManager& manager, int32_t number);
// Exchanges the two layers' places in the list and their numbers, so the list stays sorted.
void GraphicLayersSwap(GraphicLayerManager& manager, GraphicLayer& a, GraphicLayer& b);
// For a manager that no other thread reaches any more.
void GraphicLayersDeleteAll(GraphicLayerManager& manager);

bool DirtyRectEmpty(const SurfaceRect& rect);
void DirtyRectAdd(GraphicLayerManager& manager, int32_t left, int32_t top, int32_t right,
                  int32_t bottom);
void DirtyRectAll(GraphicLayerManager& manager);

void GraphicLayerWorkImagesRelease(GraphicLayerManager& manager);
bool GraphicLayerAnyWorkImage(GraphicLayerManager& manager);

// Composes the layers up to `number` once into a cache picture that later compositions start
// from. Nothing in Direct3D rendering; false when the picture cannot be made.
bool GraphicCacheBuild(GraphicLayerManager& manager, int32_t number, int32_t width, int32_t height);
bool GraphicCacheFree(GraphicLayerManager& manager);

// Every layer onto the target within the clip.
bool GraphicLayersComposeAll(GraphicLayerManager& manager, Surface& target, SurfaceRect clip);
bool GraphicLayersComposeAllUnlocked(GraphicLayerManager& manager, Surface& target,
                                     SurfaceRect clip);

}  // namespace tarn
