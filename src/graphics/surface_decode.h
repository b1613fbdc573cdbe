#pragma once

// Decoding a whole graphic file image held in memory: BMP, PNG or the ".tng" container of a
// colour image, a mask image and an animation block. No decoder keeps a pointer to the data.

#include <cstdint>
#include <span>

#include "graphics/surface.h"

namespace tarn {

// Releases the surface, then decodes by the data's magic; false for data no decoder takes.
bool SurfaceDecode(Surface& surface, std::span<const uint8_t> data);
// Every offset and size of the container is checked against the data; a damaged file fails.
bool SurfaceTngDecode(Surface& surface, std::span<const uint8_t> data);

// Magic tests; each checks that the data is long enough.
bool DataIsBmp(std::span<const uint8_t> data);
bool DataIsTng(std::span<const uint8_t> data);
bool DataIsPng(std::span<const uint8_t> data);

}  // namespace tarn
