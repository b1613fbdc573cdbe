#pragma once

// The Direct3D tiles of a surface: a grid of 32 x 32 textures, row by row from the top. The
// tiles of one surface keep their texels in one sheet laid out as the grid, which is one
// texture of the presenter, so that a surface is drawn in one batch; a surface larger than the
// device's largest texture has several sheets, each a block of its grid. Texels are written on
// the CPU under the render lock by any thread and reach the texture at the next draw.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/presenter.h"

namespace tarn {

class Surface;
struct SurfaceRect;
struct DisplayMatrix;

inline constexpr int32_t kSurfaceTileSide = 32;

struct SurfaceTileSheet {
  int32_t columns = 0;
  int32_t rows = 0;
  // Where the sheet's top-left texel lies in the image.
  int32_t left = 0;
  int32_t top = 0;
  // (columns x 32) x (rows x 32) texels, rows from the top, B G R A.
  std::vector<uint32_t> texels;
  // Per tile of the sheet: written since the texture last received it.
  std::vector<uint8_t> stale;
  bool anyStale = false;
  PresenterTextureOwner texture;

  int32_t width() const { return columns * kSurfaceTileSide; }
  int32_t height() const { return rows * kSurfaceTileSide; }
  // The texel of an image pixel that the sheet holds.
  uint32_t* Texel(int32_t x, int32_t y) {
    return texels.data() + size_t(y - top) * width() + (x - left);
  }
  // The sheet's own number of the tile whose top-left is at (x, y) of the image.
  size_t TileIndex(int32_t x, int32_t y) const {
    return size_t((y - top) / kSurfaceTileSide) * columns + (x - left) / kSurfaceTileSide;
  }
};

struct SurfaceTile {
  std::shared_ptr<SurfaceTileSheet> tileTexture;  // the sheet holding the tile
  int32_t x = 0;                                  // left edge in the image
  int32_t y = 0;                                  // top edge in the image, counted from the top
  // A texel write reached this tile (the texture exists).
  bool textured = false;
};

// ((w + 31) / 32) x ((h + 31) / 32).
int32_t SurfaceTileGridCount(int32_t width, int32_t height);

// Makes and fills the tiles of a surface that has none. False when the surface gets no tiles:
// no size, or a type without pixels to show (empty, filter).
bool SurfaceTilesEnsure(Surface& surface);
// Fills every tile by the surface type (opaque, masked, colour-keyed, additive, subtractive).
bool SurfaceTilesUpload(Surface& surface);
// Refills the tiles that the rectangle touches, after the colour plane changed there.
void SurfaceTilesRefresh(Surface& surface, const SurfaceRect& rect);
// Fills the tiles from the display's screen copy (made anew when the grid changed).
void SurfaceTilesCapture(Surface& surface);
// Replaces the alpha of every texel inside the image by the low byte of the array entry (one
// value per pixel, bottom-up like the planes).
bool SurfaceTilesAlphaSet(Surface& surface, const uint32_t* alpha);

// Draws every tile at (tile x + x, tile y + y), alpha 255 - transmittance x 0.255, with the
// display's current pixel shader; the world matrix, when given, becomes the device's.
bool SurfaceTilesDraw(Surface& surface, float x, float y, float transmittance,
                      const DisplayMatrix* world, int32_t filter_mode);
// Draws the source rectangle of the image with its top-left corner at (x, y).
bool SurfaceTilesDrawPart(Surface& surface, float x, float y, int32_t source_left,
                          int32_t source_top, int32_t source_right, int32_t source_bottom,
                          float transmittance, const DisplayMatrix* world, int32_t filter_mode);

// The diffuse alpha of a transmittance (0 to 1000).
uint8_t SurfaceTileAlphaOf(float transmittance);

}  // namespace tarn
