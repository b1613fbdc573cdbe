#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/surface_blit.h"
#include "graphics/surface_decode.h"

// Any bytes as a ".tng" container (and through the magic dispatch as any graphic): a decoded
// image's type must be backed by its planes, every pattern must lie within the records, and the
// image must draw by its type.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  tarn::Surface surface;
  const bool decoded = size >= 3 && data[0] == 'T' && data[1] == 'N' && data[2] == 'G'
                           ? tarn::SurfaceTngDecode(surface, bytes)
                           : tarn::SurfaceDecode(surface, bytes);
  if (!decoded) return 0;
  if (surface.type != tarn::kSurfaceEmpty && surface.colourPixels == nullptr) abort();
  if (surface.type == tarn::kSurfaceMasked && surface.maskPixels == nullptr) abort();
  const tarn::AnimationTable& table = surface.animation;
  if (table.recordCount != static_cast<int32_t>(table.records.size())) abort();
  for (int32_t p = 0; p < table.patternCount; ++p) {
    const int32_t start = table.patternStart[p], length = table.patternLength[p];
    if (start < 0 || length < 0 || start + length > table.recordCount) abort();
  }
  tarn::Surface target;
  tarn::SurfaceCreate(target, 8, 8, 32);
  tarn::SurfaceBlit(target, 0, 0, surface, {0, 0, surface.width, surface.height}, 0);
  return 0;
}
