/*
 * Allocates and frees the pixel planes of surfaces and keeps a list of the surfaces that exist.
 * Both create functions share a helper that empties the surface, stores the requested size and
 * only then checks and allocates, so a failed create leaves type kSurfaceEmpty with the size
 * readable. A mask plane can be added only after a colour plane and takes its size and kind from
 * it.
 */
#include "graphics/surface.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

namespace tarn {

namespace {

// Surfaces are made on more than one thread (the UI thread's windows, the game thread's layers),
// so the registry takes a lock of its own.
struct SurfaceRegistry {
  std::mutex lock;
  std::vector<Surface*> surfaces;
};

// Usable from the first global surface on; constructed before it, so destroyed after it.
SurfaceRegistry& Registry() {
  static SurfaceRegistry registry;
  return registry;
}

bool SurfaceSizeValid(int32_t width, int32_t height) {
  return width > 0 && height > 0 && width <= kSurfaceMaxSide && height <= kSurfaceMaxSide &&
         SurfacePlaneFits(width, height);
}

// calloc leaves large planes to the kernel's zero pages, so a big blank plane costs nothing
// until it is drawn on.
SurfacePlane PlaneAllocate(int32_t width, int32_t height, bool bitmap) {
  SurfacePlane plane;
  // Memory planes get spare room, not a wider stride: 100 x 50 allocates 107 x 50 = 5350 pixels,
  // yet the rows still lie 100 apart.
  const size_t row = static_cast<size_t>(width) + (bitmap ? 0 : kSurfaceMemoryRowSlack);
  plane.pixels.reset(static_cast<uint32_t*>(std::calloc(row * height, sizeof(uint32_t))));
  plane.bitmap = bitmap;
  return plane;
}

bool SurfaceColourCreate(Surface& surface, int32_t width, int32_t height, int32_t bitDepth,
                         bool bitmap) {
  SurfaceRelease(surface);
  surface.width = width;
  surface.height = height;
  surface.bitDepth = bitDepth;
  if (!SurfaceSizeValid(width, height)) return false;
  surface.colourPlane = PlaneAllocate(width, height, bitmap);
  surface.colourPixels = surface.colourPlane.pixels.get();
  if (surface.colourPixels == nullptr) return false;
  surface.type = kSurfaceOpaque;
  return true;
}

}  // namespace

bool SurfacePlaneFits(int32_t width, int32_t height) {
  // Negative sides count as 0 and so fit, which is why SurfaceSizeValid tests the sign itself.
  // 8192 x 8192 x 4 bytes is exactly the 256 MiB limit and passes; 16384 x 8192 does not.
  return uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0)) * sizeof(uint32_t) <=
         kSurfacePlaneBytesMax;
}

Surface::Surface() {
  SurfaceRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  registry.surfaces.push_back(this);
}

Surface::~Surface() {
  {
    // Off the list first, so that a visitor cannot reach a surface whose planes are being freed;
    // the block drops the lock before the freeing starts.
    SurfaceRegistry& registry = Registry();
    std::lock_guard guard(registry.lock);
    std::erase(registry.surfaces, this);
  }
  SurfaceRelease(*this);
  AnimationTableFree(animation);
}

bool SurfaceRelease(Surface& surface) {
  // Width, height, bit depth and the animation table stay as they are.
  surface.type = kSurfaceEmpty;
  surface.colourPixels = nullptr;
  surface.colourPlane = {};
  surface.maskPixels = nullptr;
  surface.maskPlane = {};
  surface.colourFileName.clear();
  surface.maskFileName.clear();
  surface.tiles.clear();
  return true;
}

bool SurfaceCreate(Surface& surface, int32_t width, int32_t height, int32_t bitDepth) {
  return SurfaceColourCreate(surface, width, height, bitDepth, true);
}

bool SurfaceMemoryCreate(Surface& surface, int32_t width, int32_t height, int32_t bitDepth) {
  return SurfaceColourCreate(surface, width, height, bitDepth, false);
}

bool SurfaceMaskCreate(Surface& surface) {
  surface.maskPixels = nullptr;
  surface.maskPlane = {};
  // A mask without a colour plane would give a masked surface with nothing to draw.
  if (surface.colourPixels == nullptr || !SurfaceSizeValid(surface.width, surface.height)) {
    return false;
  }
  // The new mask is all zero, and the surface type is not touched: SurfaceBlit goes by the type,
  // so the caller has to set it.
  surface.maskPlane = PlaneAllocate(surface.width, surface.height, surface.colourPlane.bitmap);
  surface.maskPixels = surface.maskPlane.pixels.get();
  return surface.maskPixels != nullptr;
}

bool SurfaceMaskClear(Surface& surface) {
  const bool masked = surface.type == kSurfaceMasked || surface.type == kSurfaceAdditive ||
                      surface.type == kSurfaceSubtractive;
  if (!masked || surface.maskPixels == nullptr) return true;
  const size_t pixels = static_cast<size_t>(surface.width) * surface.height;
  if (surface.maskPlane.bitmap) {
    // 0xFF in a channel means fully transparent. Here the top byte stays zero, while a memory mask
    // is filled whole, spare room included.
    std::fill_n(surface.maskPixels, pixels, 0x00FFFFFFu);
  } else {
    std::memset(surface.maskPixels, 0xFF,
                (pixels + static_cast<size_t>(kSurfaceMemoryRowSlack) * surface.height) * 4);
  }
  return true;
}

bool SurfacePlanesSwap(Surface& surface) {
  // Owners and raw pointers change together, so that each pointer still leads into its own plane.
  std::swap(surface.colourPlane, surface.maskPlane);
  std::swap(surface.colourPixels, surface.maskPixels);
  return true;
}

void SurfaceRegistryVisit(const std::function<void(Surface&)>& visitor) {
  SurfaceRegistry& registry = Registry();
  // The mutex is not recursive, so the visitor must not call SurfaceRegistryCount or
  // SurfaceRegistryClear either.
  std::lock_guard guard(registry.lock);
  for (Surface* surface : registry.surfaces) visitor(*surface);
}

size_t SurfaceRegistryCount() {
  SurfaceRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  return registry.surfaces.size();
}

void SurfaceRegistryClear() {
  SurfaceRegistry& registry = Registry();
  std::lock_guard guard(registry.lock);
  registry.surfaces.clear();
}

}  // namespace tarn
