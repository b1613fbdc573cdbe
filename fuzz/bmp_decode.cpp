#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "graphics/surface_blit.h"
#include "graphics/surface_bmp.h"
#include "graphics/surface_decode.h"

// Any bytes as a BMP colour image and as a mask over a small image; a decoded image must have
// planes that match its type, draw, and write back out as a BMP that decodes to the same pixels.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  tarn::Surface surface;
  if (tarn::SurfaceDecode(surface, bytes)) {
    if (surface.type != tarn::kSurfaceOpaque || surface.colourPixels == nullptr) abort();
    tarn::Surface target;
    tarn::SurfaceCreate(target, 8, 8, 32);
    tarn::SurfaceBlit(target, -1, -1, surface, {0, 0, surface.width, surface.height}, 0);
    // Run-length files can claim huge blank images; the round trip is checked on small ones.
    const size_t pixels = static_cast<size_t>(surface.width) * surface.height;
    if (pixels > (1u << 20)) return 0;
    std::vector<uint8_t> image;
    tarn::Surface back;
    if (!tarn::SurfaceBmpImageGet(surface, image) || !tarn::SurfaceDecode(back, image)) abort();
    if (back.width != surface.width || back.height != surface.height) abort();
    for (size_t i = 0; i < pixels; ++i) {
      if (back.colourPixels[i] != (surface.colourPixels[i] & 0x00FFFFFF)) abort();
    }
  } else if (surface.type != tarn::kSurfaceEmpty) {
    abort();
  }
  tarn::Surface masked;
  tarn::SurfaceCreate(masked, 5, 3, 32);
  if (tarn::SurfaceMaskBmpDecode(masked, bytes) && masked.maskPixels == nullptr) abort();
  return 0;
}
