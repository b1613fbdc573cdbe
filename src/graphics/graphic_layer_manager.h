#pragma once

// The numbered graphic layers of a window and their manager.

#include <cstdint>

namespace tarn {

class GraphicLayer;

// Stands for the layer list until the layers exist: nothing is composed yet.
class GraphicLayerManager {};

// Layer numbers with a fixed role: the text window and the second screen layer.
inline constexpr int32_t kTextWindowLayer = 10;
inline constexpr int32_t kSecondScreenLayer = 11;

GraphicLayer* GraphicLayerCreate(GraphicLayerManager& manager, int32_t number);
bool GraphicLayerMove(GraphicLayer& layer, int32_t x, int32_t y);
uint8_t GraphicLayerVisibleSet(GraphicLayer& layer, uint8_t visible);
bool TextCursorHome(GraphicLayer& layer);
void GraphicLayersDeleteAll(GraphicLayerManager& manager);
// The whole window becomes dirty.
void DirtyRectAll(GraphicLayerManager& manager);
void GraphicLayerWorkImagesRelease(GraphicLayerManager& manager);

}  // namespace tarn
