/*
 * Resamples the colour planes of surfaces and leaves their mask planes alone. The stretch and the
 * 4 x 4 shrink check their input here and pass the work to the active pixel kernels, while the 2 x
 * 2 shrink runs its own loop. A missing colour plane or an empty area is no error: nothing is
 * drawn and the result is true.
 */
#include "graphics/surface_scale.h"

#include <algorithm>

#include "graphics/pixel_kernels.h"

namespace tarn {

namespace {

PixelPlane PlaneOf(const Surface& surface) {
  return {surface.colourPixels, surface.width, surface.height};
}

}  // namespace

bool SurfaceStretchBlit(Surface& target, int32_t x, int32_t y, int32_t width, int32_t height,
                        const Surface& source, int32_t sourceX, int32_t sourceY,
                        int32_t sourceWidth, int32_t sourceHeight) {
  if (source.type != kSurfaceOpaque) return false;
  if (target.colourPixels == nullptr || source.colourPixels == nullptr) return true;
  // Mirrored stretches are not drawn.
  if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return true;
  PixelKernelsActive().stretch(PlaneOf(target), x, y, width, height, PlaneOf(source), sourceX,
                               sourceY, sourceWidth, sourceHeight);
  return true;
}

bool SurfaceShrink2(Surface& target, const Surface& source) {
  if (target.colourPixels == nullptr || source.colourPixels == nullptr) return true;
  // An odd last row or column of the source is dropped: 7 source rows give 3, so reading row 2r +
  // 1 stays inside the plane.
  const int32_t rows = std::min(target.height, source.height / 2);
  const int32_t columns = std::min(target.width, source.width / 2);
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t* in0 = source.colourPixels + static_cast<size_t>(2 * r) * source.width;
    const uint32_t* in1 = in0 + source.width;
    uint32_t* out = target.colourPixels + static_cast<size_t>(r) * target.width;
    for (int32_t c = 0; c < columns; ++c) {
      // Each byte shifted down before the sum, so no byte carries into the next.
      constexpr uint32_t kLow6 = 0x3F3F3F3F;
      // The mask clears the two bits shifted in from the byte above. A term is then at most 63 per
      // byte, and four of them at most 252.
      out[c] = ((in0[2 * c] >> 2) & kLow6) + ((in0[2 * c + 1] >> 2) & kLow6) +
               ((in1[2 * c] >> 2) & kLow6) + ((in1[2 * c + 1] >> 2) & kLow6);
    }
  }
  return true;
}

bool SurfaceShrink4(Surface& target, const Surface& source) {
  if (target.colourPixels == nullptr || source.colourPixels == nullptr) return true;
  const int32_t rows = std::min(target.height, source.height / 4);
  const int32_t columns = std::min(target.width, source.width / 4);
  // A source under 4 pixels wide or high leaves nothing to average.
  if (rows <= 0 || columns <= 0) return true;
  PixelKernelsActive().shrink4(PlaneOf(target), PlaneOf(source), rows, columns);
  return true;
}

}  // namespace tarn
