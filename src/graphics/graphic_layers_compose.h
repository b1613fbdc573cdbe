#pragma once

// Software composition: the layer list of a manager, in ascending number, drawn onto a target
// Surface within a clip rectangle, with filter layers applied to what lies below them.

#include <array>
#include <cstdint>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/surface.h"

namespace tarn {

// Composition flags.
inline constexpr uint32_t kComposeShadow = 1;               // darken in the shape of each picture
inline constexpr uint32_t kComposeWithoutEffectLayers = 2;  // leave out the weather layers
inline constexpr uint32_t kComposeDirect3D = 4;             // draw the layers as tiles
inline constexpr uint32_t kComposeSoftware = 8;  // in software also while Direct3D renders

// The effect layers of the weather particles: entry n is a layer number, or kEffectLayerNone.
// The weather commands fill it.
inline constexpr int32_t kEffectLayerCount = 10;
inline constexpr int32_t kEffectLayerNone = -1;
std::array<int32_t, kEffectLayerCount>& EffectLayerTable();
bool EffectLayerIs(int32_t number);

// The layer's transparency as a blit opacity: trunc(transmittance x 0.255), 0 to 255.
int32_t LayerAlpha(double transmittance);

// Composes the layers numbered low to high. False when nothing could be composed: Direct3D
// renders and the flags ask neither for tiles nor for software, or the clip of a software
// composition is empty. Tiles are drawn whole, whatever the clip.
bool GraphicLayersCompose(GraphicLayerManager& manager, Surface& target, SurfaceRect clip,
                          int32_t high, int32_t low, uint32_t flags);
// Draws one sprite of the layer, clipped.
void SpriteDraw(GraphicLayer& layer, const Sprite& sprite, Surface& target, SurfaceRect clip,
                uint32_t flags);
// Each visible effect layer alone, top one first, its sprites mixed in through its work image.
void EffectLayersCompose(GraphicLayerManager& manager, Surface& target, SurfaceRect clip);

}  // namespace tarn
