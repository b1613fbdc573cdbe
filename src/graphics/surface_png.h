#pragma once

// PNG file images decoded from memory through libpng.

#include <cstdint>
#include <span>

#include "graphics/surface.h"

namespace tarn {

// Colour plane, and for 8-bit alpha also the mask plane (255 minus alpha in blue, green and red,
// the alpha in the fourth byte); type 1 or 2.
bool SurfacePngDecode(Surface& surface, std::span<const uint8_t> data);
// The image into a new mask plane of the colour plane's size, lined up with the top-left corner;
// mask pixels outside it stay 0; type 2.
bool SurfaceMaskPngDecode(Surface& surface, std::span<const uint8_t> data);

}  // namespace tarn
