#pragma once

// Blits by the source surface's type, with clipping, opacity, a third mixing surface and the
// shadow form. `opacity` 0 draws the source fully; larger values let more of the target through,
// and from 256 on nothing is drawn.

#include <cstdint>

#include "graphics/surface.h"

namespace tarn {

// Draws the source rectangle at (x, y) of the target by the source's type. True only for the
// plain copy of an opaque source without opacity.
bool SurfaceBlit(Surface& target, int32_t x, int32_t y, const Surface& source,
                 SurfaceRect sourceRect, int32_t opacity);
bool SurfaceCopy(Surface& target, int32_t x, int32_t y, const Surface& source,
                 SurfaceRect sourceRect);
// Clips the destination to `clip` first, moving the source rectangle with it.
bool SurfaceBlitClipped(Surface& target, int32_t x, int32_t y, const Surface& source,
                        SurfaceRect sourceRect, SurfaceRect clip, int32_t opacity);

// Per channel: old + floor((new - old) x t / 256), t the same channel of the third pixel; a
// third pixel of 0x00FFFFFF gives new, 0 gives old.
uint32_t PixelMix(uint32_t oldPixel, uint32_t newPixel, uint32_t third);
// As SurfaceBlit for types 1 to 3, each result mixed into the old target pixel through the third
// surface's pixel at the target position. Drawing stays inside the third surface. False.
bool SurfaceBlitThroughMask(Surface& target, int32_t x, int32_t y, const Surface& source,
                            SurfaceRect sourceRect, int32_t opacity, const Surface& third);

// Darkens the target in the shape of the source (types 1 to 3). False.
bool SurfaceShadowBlit(Surface& target, int32_t x, int32_t y, const Surface& source,
                       SurfaceRect sourceRect, int32_t level);
bool SurfaceShadowBlitClipped(Surface& target, int32_t x, int32_t y, const Surface& source,
                              SurfaceRect sourceRect, SurfaceRect clip, int32_t level);

}  // namespace tarn
