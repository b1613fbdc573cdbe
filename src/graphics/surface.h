#pragma once

// The engine's one pixel container: a type, a 32-bit bottom-up colour plane, an optional mask
// plane of the same size holding per-channel transparency, the file names it came from, an
// animation table and the display's tiles. Every live Surface is in one process-wide registry.

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animation_table.h"
#include "graphics/surface_tile.h"

namespace tarn {

// Surface types.
inline constexpr int32_t kSurfaceEmpty = 0;
inline constexpr int32_t kSurfaceOpaque = 1;
inline constexpr int32_t kSurfaceMasked = 2;
inline constexpr int32_t kSurfaceKeyed = 3;
inline constexpr int32_t kSurfaceAdditive = 4;
inline constexpr int32_t kSurfaceSubtractive = 5;
inline constexpr int32_t kSurfaceFilterSepia = 10001;
inline constexpr int32_t kSurfaceFilterGrey = 10002;
inline constexpr int32_t kSurfaceFilterNegative = 10003;
inline constexpr int32_t kSurfaceFilterNone = 10004;

// Widths and heights above this are refused: w x h x 4 stays far inside 32-bit sizes.
inline constexpr int32_t kSurfaceMaxSide = 16384;
// A plane of more bytes than this is refused before it is allocated (a small picture file can
// declare 16384 x 16384 pixels).
inline constexpr uint64_t kSurfacePlaneBytesMax = uint64_t{256} << 20;
// A memory plane has room for this many pixels more per row, after the last row.
inline constexpr int32_t kSurfaceMemoryRowSlack = 7;

// Owner of one plane's pixels. A bitmap plane stands in for the platform's bitmap section:
// exactly width x height pixels, all zero at first. Otherwise it is plain memory with room for
// (width + 7) x height pixels.
struct SurfacePlane {
  struct Free {
    void operator()(void* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t[], Free> pixels;
  bool bitmap = false;
};

// A rectangle in image coordinates (rows from the top), right and bottom exclusive.
struct SurfaceRect {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
};

class Surface {
 public:
  Surface();   // SurfaceInit: empty, registered
  ~Surface();  // SurfaceDestroy
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  int32_t type = kSurfaceEmpty;
  // The planes' owners; colourPixels and maskPixels always point into them (or are null).
  SurfacePlane colourPlane;
  uint32_t* colourPixels = nullptr;
  SurfacePlane maskPlane;
  uint32_t* maskPixels = nullptr;
  int32_t shaderMode = 0;  // Direct3D pixel-shader mode: 0 none, 1 threshold, 2 soft threshold
  int32_t bitDepth = 0;
  int32_t height = 0;
  int32_t width = 0;
  std::string colourFileName;  // empty: none
  std::string maskFileName;
  AnimationTable animation;
  std::vector<SurfaceTile> tiles;

  // The colour plane is a bitmap section (the mask of a ".tng" file needs one).
  bool colourBitmap() const { return colourPixels != nullptr && colourPlane.bitmap; }
  // Pixel of image row y (from the top), column x, in a plane of this surface.
  uint32_t* Row(uint32_t* plane, int32_t y) const {
    return plane + static_cast<size_t>(height - 1 - y) * static_cast<size_t>(width);
  }
};

bool SurfaceRelease(Surface& surface);
// Whether one plane of that size stays within kSurfacePlaneBytesMax.
bool SurfacePlaneFits(int32_t width, int32_t height);
// A refused size is still stored in the surface, so that a loader can tell why.
bool SurfaceCreate(Surface& surface, int32_t width, int32_t height, int32_t bitDepth);
bool SurfaceMemoryCreate(Surface& surface, int32_t width, int32_t height, int32_t bitDepth);
bool SurfaceMaskCreate(Surface& surface);
bool SurfaceMaskClear(Surface& surface);
// Exchanges the colour plane with the mask plane.
bool SurfacePlanesSwap(Surface& surface);

// The registry of live surfaces, in construction order. Visiting holds the registry's lock, so
// the visitor must not construct or destroy surfaces.
void SurfaceRegistryVisit(const std::function<void(Surface&)>& visitor);
size_t SurfaceRegistryCount();
// At exit, before the global surfaces go: their removal then finds nothing.
void SurfaceRegistryClear();

}  // namespace tarn
