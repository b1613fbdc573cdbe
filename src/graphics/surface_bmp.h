#pragma once

// BMP file images: decoding into a surface's colour or mask plane, and the 24-bit writer of the
// save thumbnails.

#include <cstdint>
#include <span>
#include <vector>

#include "graphics/surface.h"

namespace tarn {

// Colour plane from a BMP file image; type 1.
bool SurfaceBmpDecode(Surface& surface, std::span<const uint8_t> data);
// The BMP into a new mask plane of the colour plane's size, lined up with the top-left corner;
// mask pixels outside the BMP stay 0 (opaque); type 2.
bool SurfaceMaskBmpDecode(Surface& surface, std::span<const uint8_t> data);

// A 24-bit bottom-up BMP file image of the colour plane. False when there is no colour plane.
bool SurfaceBmpImageGet(const Surface& surface, std::vector<uint8_t>& image);

}  // namespace tarn
