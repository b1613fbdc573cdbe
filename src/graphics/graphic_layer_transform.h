#pragma once

// Where a scaled or rotated layer's picture lands in software composition, and the scaled and
// rotated copies that are drawn there.

#include <cstdint>

#include "graphics/graphic_layer.h"

namespace tarn {

// Placement of a layer's picture: the copy's size and the drawing offset from the layer's
// position, derived from the transform parameters alone.
struct LayerTransformGeometry {
  int32_t scaledWidth = 0;  // the scaled copy (the picture's own size when not scaled)
  int32_t scaledHeight = 0;
  int32_t side = 0;  // the rotated copy's square; 0 when not rotated
  double offsetX = 0.0;
  double offsetY = 0.0;
  SurfaceRect drawn;  // the copy's rectangle on the target
};

LayerTransformGeometry GraphicLayerTransformGeometry(const GraphicLayer& layer);

// The rectangle composition draws the layer's picture into, transformed or not.
SurfaceRect GraphicLayerDrawnRect(const GraphicLayer& layer);

// The copy to draw for a transformed layer, remade when the picture or a parameter changed since
// it was made; null when it cannot be made (empty picture, size out of range). `g` is the layer's
// GraphicLayerTransformGeometry.
const Surface* GraphicLayerTransformedImage(GraphicLayer& layer, const LayerTransformGeometry& g);

// Draws a turning layer's picture into the clip without a copy, as a blit of the copy would;
// false where the copy is drawn instead: kept from an earlier frame, or about to be made because
// the layer has held still since the last such draw.
bool GraphicLayerTurnedDraw(GraphicLayer& layer, const LayerTransformGeometry& g, Surface& target,
                            SurfaceRect clip);

}  // namespace tarn
