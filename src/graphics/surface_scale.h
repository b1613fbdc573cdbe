#pragma once

// The stretched copy of opaque images (thumbnails, scaled layers) and the box-filter shrinks of
// supersampled glyph cells.

#include <cstdint>

#include "graphics/surface.h"

namespace tarn {

// Stretches (sourceX, sourceY, sourceWidth, sourceHeight) of a type 1 source onto (x, y, width,
// height) of the target, each target pixel the rounded average of the source pixels it covers.
// Other source types: false.
bool SurfaceStretchBlit(Surface& target, int32_t x, int32_t y, int32_t width, int32_t height,
                        const Surface& source, int32_t sourceX, int32_t sourceY,
                        int32_t sourceWidth, int32_t sourceHeight);

// 2 x 2 and 4 x 4 box filters from the bottom rows of both planes; a target larger than the
// source's half (quarter) keeps its extra pixels.
bool SurfaceShrink2(Surface& target, const Surface& source);
bool SurfaceShrink4(Surface& target, const Surface& source);

}  // namespace tarn
