#pragma once

// Direct3D composition: every layer and sprite drawn as textured quads of its surface's tiles,
// with the layer's transmittance, scale and rotation, and the pixel shader of the nearest
// visible filter layer above it (or a threshold shader for transition masks).

#include <cstdint>

#include "graphics/display_matrix.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"

namespace tarn {

// Draws the layers numbered low to high into the current frame or capture target.
bool GraphicLayersCompose3D(GraphicLayerManager& manager, int32_t high, int32_t low,
                            uint32_t flags);
// `world` is the layer's LayerWorldMatrix, made once for the layer and all its sprites.
void GraphicLayerDraw3D(GraphicLayer& layer, const DisplayMatrix& world);
void SpriteDraw3D(GraphicLayer& layer, const Sprite& sprite, const DisplayMatrix& world);
// Composes every layer off screen into the display's screen copy, from which transitions start.
bool GraphicLayersCaptureScreen(GraphicLayerManager& manager, Surface& target);

// What a layer's tiles are drawn with.
PixelShader LayerShaderChoose(const GraphicLayer& layer);
DisplayMatrix LayerWorldMatrix(const GraphicLayer& layer);

}  // namespace tarn
