#pragma once

// Fills and the colour filters of filter layers. Colours are 0x00BBGGRR values.

#include <cstdint>

#include "graphics/surface.h"

namespace tarn {

// 0x00BBGGRR as a pixel: blue, green, red in memory order, fourth byte 0.
uint32_t PixelOfColour(uint32_t colour);

// Every colour pixel becomes the colour, fourth byte 0.
bool SurfaceFill(Surface& surface, uint32_t colour);
// For types 1, 2, 4 and 5: the rectangle of the colour plane, clipped to it, filled.
bool SurfaceRectFill(Surface& surface, SurfaceRect rect, uint32_t colour);

// The filters change the colour pixels inside the rectangle (clamped to the surface) in place,
// keeping the fourth byte. They do nothing while Direct3D renders: its shaders filter there.
bool SurfaceSepia(Surface& surface, SurfaceRect rect);
bool SurfaceGrey(Surface& surface, SurfaceRect rect);
bool SurfaceNegative(Surface& surface, SurfaceRect rect);

}  // namespace tarn
