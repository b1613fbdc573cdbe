#pragma once

// One 32 x 32 texture of a surface's image. The display makes and fills the tiles; a tile hands
// its texture back when it is destroyed.

#include <cstdint>
#include <memory>

namespace tarn {

struct SurfaceTileTexture;  // the presenter's texture
struct SurfaceTileTextureRelease {
  void operator()(SurfaceTileTexture* texture) const;
};

struct SurfaceTile {
  std::unique_ptr<SurfaceTileTexture, SurfaceTileTextureRelease> tileTexture;
  int32_t x = 0;  // left edge in the image
  int32_t y = 0;  // top edge in the image, counted from the top
};

}  // namespace tarn
