#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "checksum_repair.h"
#include "graphics/surface_blit.h"
#include "graphics/surface_png.h"

// Any bytes as a PNG colour image and as a mask over a small image; a decoded image must have
// the planes its type promises and must draw.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  tarn::Surface surface;
  if (tarn::SurfacePngDecode(surface, bytes)) {
    if (surface.colourPixels == nullptr) abort();
    if (surface.type == tarn::kSurfaceMasked && surface.maskPixels == nullptr) abort();
    if (surface.type != tarn::kSurfaceMasked && surface.type != tarn::kSurfaceOpaque) abort();
    tarn::Surface target;
    tarn::SurfaceCreate(target, 8, 8, 32);
    tarn::SurfaceBlit(target, 2, 2, surface, {0, 0, surface.width, surface.height}, 64);
  } else if (surface.type != tarn::kSurfaceEmpty) {
    abort();
  }
  tarn::Surface masked;
  tarn::SurfaceCreate(masked, 5, 3, 32);
  if (tarn::SurfaceMaskPngDecode(masked, bytes) && masked.type != tarn::kSurfaceMasked) abort();
  return 0;
}

// Mutated bytes with their chunk checksums made right again, so that most inputs reach the decoder.
extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t max_size,
                                          unsigned int) {
  return tarn::fuzz::MutateAndRepair(data, size, max_size, tarn::fuzz::PngChunkCrcsRepair);
}
