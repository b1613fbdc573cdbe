/*
 * Fills a surface or a rectangle of it with one colour, and runs the sepia, grey and negative
 * filters over a rectangle. Rectangle work goes through RectClamp and then RectRows, which hands
 * each row's first pixel and pixel count to a fill or a pixel kernel. Clamping has to come first,
 * since RectRows checks no bounds.
 */
#include "graphics/surface_filters.h"

#include <algorithm>

#include "graphics/display_device.h"
#include "graphics/pixel_kernels.h"
#include "graphics/surface_tile.h"

namespace tarn {

uint32_t PixelOfColour(uint32_t colour) {
  // Swaps the red and blue bytes and drops the top one: 0x00102030 becomes 0x00302010.
  return ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

namespace {

std::optional<SurfaceRect> RectClamp(const Surface& surface, SurfaceRect rect) {
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, surface.width);
  rect.bottom = std::min(rect.bottom, surface.height);
  // Right and bottom are exclusive, so equal edges mean an empty rectangle. On a surface 8 wide,
  // -5 to 10 becomes 0 to 8.
  if (surface.colourPixels == nullptr || rect.left >= rect.right || rect.top >= rect.bottom) {
    return std::nullopt;
  }
  return rect;
}

template <typename Rows>
void RectRows(Surface& surface, SurfaceRect rect, Rows rows) {
  for (int32_t y = rect.bottom - 1; y >= rect.top; --y) {  // upwards through memory
    rows(surface.Row(surface.colourPixels, y) + rect.left, rect.right - rect.left);
  }
}

bool SurfaceFilter(Surface& surface, SurfaceRect rect,
                   void (*PixelKernels::*filter)(uint32_t*, int32_t)) {
  if (Direct3DRendering()) return false;
  const auto clamped = RectClamp(surface, rect);
  if (!clamped) return false;
  // Looked up once, so all rows of the rectangle go through the same kernel.
  const auto kernel = PixelKernelsActive().*filter;
  RectRows(surface, *clamped, kernel);
  return false;
}

}  // namespace

bool SurfaceFill(Surface& surface, uint32_t colour) {
  if (surface.colourPixels == nullptr) return true;
  // The plane is one unbroken block, so row order does not matter; the cast keeps the product from
  // overflowing 32 bits.
  std::fill_n(surface.colourPixels, static_cast<size_t>(surface.width) * surface.height,
              PixelOfColour(colour));
  return true;
}

bool SurfaceRectFill(Surface& surface, SurfaceRect rect, uint32_t colour) {
  const int32_t t = surface.type;
  if (t != kSurfaceOpaque && t != kSurfaceMasked && t != kSurfaceAdditive &&
      t != kSurfaceSubtractive) {
    // Other types, kSurfaceKeyed among them, keep their pixels, and the result is still true.
    return true;
  }
  const auto clamped = RectClamp(surface, rect);
  if (!clamped) return true;
  const uint32_t pixel = PixelOfColour(colour);
  RectRows(surface, *clamped,
           [pixel](uint32_t* row, int32_t count) { std::fill_n(row, count, pixel); });
  SurfaceTilesRefresh(surface, *clamped);
  return true;
}

bool SurfaceSepia(Surface& surface, SurfaceRect rect) {
  return SurfaceFilter(surface, rect, &PixelKernels::sepia);
}

bool SurfaceGrey(Surface& surface, SurfaceRect rect) {
  return SurfaceFilter(surface, rect, &PixelKernels::grey);
}

bool SurfaceNegative(Surface& surface, SurfaceRect rect) {
  return SurfaceFilter(surface, rect, &PixelKernels::negative);
}

}  // namespace tarn
