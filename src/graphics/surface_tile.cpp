/*
 * Shows a surface through textured quads backed by a CPU copy of its texels. The writers (fill,
 * refresh, screen capture, alpha change) go tile by tile into the shared sheets and mark what they
 * touched as stale. A draw gathers quads per sheet, brings a sheet's texture up to date the first
 * time one of its tiles is needed, and then submits one batch per sheet. Writers need a grid that
 * fits the surface's size; ensuring builds one where there is none, and capturing also replaces
 * one that no longer fits.
 */
#include "graphics/surface_tile.h"

#include <algorithm>

#include "graphics/display_device.h"
#include "graphics/surface.h"

namespace tarn {

namespace {

constexpr int32_t kSide = kSurfaceTileSide;
constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kColourBits = 0x00FFFFFFu;
// Maps 0 to 1000 onto 0 to 255.
constexpr float kTransmittanceToAlpha = 0.255f;

// Rounds up, so a partly covered tile counts: a width of 33 gives 64 / 32 = 2.
int32_t Columns(int32_t width) {
  return (width + kSide - 1) / kSide;
}

int32_t Rows(int32_t height) {
  return (height + kSide - 1) / kSide;
}

// Guards the writers after a size change: tile positions and indexes of a grid with another tile
// count would not fit the planes.
bool GridMatches(const Surface& surface) {
  return !surface.tiles.empty() &&
         int64_t(surface.tiles.size()) == SurfaceTileGridCount(surface.width, surface.height);
}

std::shared_ptr<SurfaceTileSheet> SheetMake(int32_t column, int32_t row, int32_t columns,
                                            int32_t rows) {
  auto sheet = std::make_shared<SurfaceTileSheet>();
  sheet->columns = columns;
  sheet->rows = rows;
  sheet->left = column * kSide;
  sheet->top = row * kSide;
  sheet->texels.assign(size_t(sheet->width()) * sheet->height(), 0);
  // New tiles start stale as well, so their blank texels also reach the texture.
  sheet->stale.assign(size_t(columns) * rows, 1);
  sheet->anyStale = true;
  return sheet;
}

// The grid in blocks of at most the device's largest texture: one sheet each.
void TilesMake(Surface& surface) {
  const int32_t columns = Columns(surface.width);
  const int32_t rows = Rows(surface.height);
  // At least one tile, or the loops below would not advance. With a largest side of 2048 a block
  // is 64 tiles, and an image 5000 pixels wide (157 columns) gets sheets of 64, 64 and 29 columns.
  const int32_t block = std::max(1, PresenterTextureMaxSide() / kSide);
  // Emptied first so that the resize makes fresh tiles, with no old sheet or textured flag left
  // over.
  surface.tiles.clear();
  surface.tiles.resize(size_t(columns) * rows);
  for (int32_t row = 0; row < rows; row += block) {
    for (int32_t column = 0; column < columns; column += block) {
      const auto sheet =
          SheetMake(column, row, std::min(block, columns - column), std::min(block, rows - row));
      for (int32_t r = row; r < row + sheet->rows; ++r) {
        for (int32_t c = column; c < column + sheet->columns; ++c) {
          SurfaceTile& tile = surface.tiles[size_t(r) * columns + c];
          // The tiles of a block share ownership, so the sheet lives until the last of them lets
          // go.
          tile.tileTexture = sheet;
          tile.x = c * kSide;
          tile.y = r * kSide;
        }
      }
    }
  }
}

// Writes the 32 x 32 texels of a tile: texel(x, y) for image pixels, 0 outside the image.
template <typename Texel>
void TileWrite(const Surface& surface, SurfaceTile& tile, Texel texel) {
  SurfaceTileSheet& sheet = *tile.tileTexture;
  for (int32_t r = 0; r < kSide; ++r) {
    const int32_t y = tile.y + r;
    uint32_t* out = sheet.Texel(tile.x, y);
    for (int32_t c = 0; c < kSide; ++c) {
      const int32_t x = tile.x + c;
      // Tiles on the right and bottom edges reach past the image; their spare texels become fully
      // transparent.
      out[c] = (x < surface.width && y < surface.height) ? texel(x, y) : 0;
    }
  }
  tile.textured = true;
  sheet.stale[sheet.TileIndex(tile.x, tile.y)] = 1;
  sheet.anyStale = true;
}

// The texel rules of the surface types; false for types whose tiles stay blank.
bool TileFill(const Surface& surface, SurfaceTile& tile) {
  const uint32_t* colour = surface.colourPixels;
  if (colour == nullptr) return false;
  auto pixel = [&surface](const uint32_t* plane, int32_t x, int32_t y) {
    // The planes are stored bottom-up while y counts from the top: in an image 100 high, y = 0
    // reads row 99.
    return plane[size_t(surface.height - 1 - y) * size_t(surface.width) + size_t(x)];
  };
  switch (surface.type) {
    case kSurfaceOpaque:
      TileWrite(surface, tile, [&](int32_t x, int32_t y) { return pixel(colour, x, y) | kOpaque; });
      return true;
    // Additive pictures add their colour and subtractive ones take away its inverse
    // (d + s - 255), both by the mask like masked ones.
    case kSurfaceMasked:
    case kSurfaceAdditive:
    case kSurfaceSubtractive: {
      const uint32_t* mask = surface.maskPixels;
      // d + s - 255 equals d - (255 - s), so the inverse colour is stored for a reversed
      // subtraction: 200 is kept as 55. BlendOf has to pick the matching blend.
      const uint32_t invert = surface.type == kSurfaceSubtractive ? kColourBits : 0;
      TileWrite(surface, tile, [&](int32_t x, int32_t y) {
        // The mask holds transparency, so 255 there gives alpha 0; without a mask plane the
        // picture is solid.
        const uint32_t transparency = mask == nullptr ? 0 : pixel(mask, x, y) & 0xFF;
        return ((pixel(colour, x, y) ^ invert) & kColourBits) | ((255 - transparency) << 24);
      });
      return true;
    }
    case kSurfaceKeyed: {
      // The key is the first pixel in memory, which is the bottom-left one of the image. Its top
      // byte is left out of the comparison.
      const uint32_t key = colour[0] & kColourBits;
      TileWrite(surface, tile, [&](int32_t x, int32_t y) {
        const uint32_t p = pixel(colour, x, y);
        return (p & kColourBits) == key ? 0 : p | kOpaque;
      });
      return true;
    }
    default:
      return false;
  }
}

// Brings the texture up to the sheet; false when the texture cannot be drawn.
bool SheetSync(SurfaceTileSheet& sheet) {
  const int32_t width = sheet.width();
  const int32_t height = sheet.height();
  if (sheet.texture == nullptr) sheet.texture = PresenterTextureMake(width, height);
  // A texture that is not ready takes the whole sheet in one upload; a ready one takes just the
  // tiles marked stale.
  if (!PresenterTextureReady(*sheet.texture)) {
    std::fill(sheet.stale.begin(), sheet.stale.end(), 1);
    if (!PresenterTextureUpload(*sheet.texture, 0, 0, width, height, sheet.texels.data(), width)) {
      return false;
    }
  } else if (sheet.anyStale) {
    for (size_t i = 0; i < sheet.stale.size(); ++i) {
      if (sheet.stale[i] == 0) continue;
      // Position inside the sheet: with 4 columns, tile 6 lies at x = 64, y = 32.
      const int32_t x = int32_t(i % size_t(sheet.columns)) * kSide;
      const int32_t y = int32_t(i / size_t(sheet.columns)) * kSide;
      // The target position counts from the sheet's corner, but Texel wants image coordinates,
      // hence left and top added back. The row pitch is the sheet's width, since the tile is a
      // window in the larger array.
      PresenterTextureUpload(*sheet.texture, x, y, kSide, kSide,
                             sheet.Texel(sheet.left + x, sheet.top + y), width);
    }
  }
  std::fill(sheet.stale.begin(), sheet.stale.end(), 0);
  sheet.anyStale = false;
  return true;
}

// The rectangle is in image pixels and becomes texture coordinates relative to the sheet: pixels
// 32 to 64 in a sheet 128 wide starting at 0 give u from 0.25 to 0.5. The quad is as large as its
// texels, so any scaling comes from the world matrix. Corners run top-left, top-right,
// bottom-right, bottom-left.
void QuadAdd(std::vector<QuadVertex>& quads, const SurfaceTileSheet& sheet, float x, float y,
             const SurfaceRect& texels, uint8_t alpha) {
  const float width = float(sheet.width());
  const float height = float(sheet.height());
  const float w = float(texels.right - texels.left);
  const float h = float(texels.bottom - texels.top);
  const float u0 = float(texels.left - sheet.left) / width;
  const float u1 = float(texels.right - sheet.left) / width;
  const float v0 = float(texels.top - sheet.top) / height;
  const float v1 = float(texels.bottom - sheet.top) / height;
  QuadVertex corner;
  corner.a = alpha;
  auto at = [&](float px, float py, float u, float v) {
    corner.x = px;
    corner.y = py;
    corner.u = u;
    corner.v = v;
    quads.push_back(corner);
  };
  at(x, y, u0, v0);
  at(x + w, y, u1, v0);
  at(x + w, y + h, u1, v1);
  at(x, y + h, u0, v1);
}

BlendMode BlendOf(const Surface& surface) {
  if (surface.type == kSurfaceAdditive) return BlendMode::Add;
  if (surface.type == kSurfaceSubtractive) return BlendMode::ReverseSubtract;
  return BlendMode::Alpha;
}

// The quads of one draw, one list per sheet; a sheet joins once its texture is up to date.
class SheetQuads {
 public:
  // Null when the tile's sheet cannot be drawn now.
  std::vector<QuadVertex>* For(const SurfaceTile& tile) {
    SurfaceTileSheet* sheet = tile.tileTexture.get();
    for (List& list : lists_) {
      if (list.sheet == sheet) return list.drawable ? &list.quads : nullptr;
    }
    // The outcome is remembered even on failure, so a sheet is synchronised at most once per draw
    // however many tiles it has.
    const bool drawable = sheet != nullptr && SheetSync(*sheet);
    lists_.push_back({sheet, drawable, {}});
    // The pointer holds until the next new sheet is added, which may move the lists; callers use
    // it before asking again.
    return drawable ? &lists_.back().quads : nullptr;
  }
  void Submit(const Surface& surface, const DisplayMatrix* world, int32_t filter_mode) {
    DisplayState& state = DisplayStateGet();
    // This changes the shared display state, so the matrix stays in force for later draws that
    // pass none.
    if (world != nullptr) state.world = *world;
    QuadBatchState batch;
    batch.shader = state.pixelShader;
    batch.filter = DisplayFilterOf(filter_mode);
    batch.blend = BlendOf(surface);
    std::copy(state.world.m.begin(), state.world.m.end(), batch.world);
    for (const List& list : lists_) {
      // A sheet that could not be drawn has no quads, so its missing sheet or texture is not
      // touched below.
      if (list.quads.empty()) continue;
      batch.texture = list.sheet->texture.get();
      PresenterQuadsDraw(batch, list.quads.data(), list.quads.size());
    }
  }

 private:
  struct List {
    SurfaceTileSheet* sheet;
    bool drawable;
    std::vector<QuadVertex> quads;
  };
  std::vector<List> lists_;
};

}  // namespace

// 100 x 40 pixels need 4 x 2 = 8 tiles.
int32_t SurfaceTileGridCount(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return 0;
  return Columns(width) * Rows(height);
}

bool SurfaceTilesEnsure(Surface& surface) {
  // Existing tiles are neither refilled nor checked against the size here.
  if (!surface.tiles.empty()) return true;
  if (surface.colourPixels == nullptr || SurfaceTileGridCount(surface.width, surface.height) == 0) {
    return false;
  }
  // An empty or filter surface has no pixels to show: tiles of it would never be filled.
  if (surface.type < kSurfaceOpaque || surface.type > kSurfaceSubtractive) return false;
  TilesMake(surface);
  // Comes after the grid is made, because the upload skips a surface without a fitting one.
  SurfaceTilesUpload(surface);
  return true;
}

bool SurfaceTilesUpload(Surface& surface) {
  if (!GridMatches(surface)) return true;
  for (size_t i = 0; i < surface.tiles.size(); ++i) {
    // Failure depends on the surface's type and colour plane, not on the tile, so the remaining
    // tiles would fail too.
    if (!TileFill(surface, surface.tiles[i])) break;
  }
  return true;
}

void SurfaceTilesRefresh(Surface& surface, const SurfaceRect& rect) {
  if (!GridMatches(surface)) return;
  const int32_t left = std::max(rect.left, 0), top = std::max(rect.top, 0);
  const int32_t right = std::min(rect.right, surface.width);
  const int32_t bottom = std::min(rect.bottom, surface.height);
  if (right <= left || bottom <= top) return;
  const int32_t columns = Columns(surface.width);
  // Right and bottom are exclusive, hence the - 1: a rectangle from 0 to 32 touches column 0
  // alone. Touched tiles are rewritten whole.
  for (int32_t row = top / kSide; row <= (bottom - 1) / kSide; ++row) {
    for (int32_t column = left / kSide; column <= (right - 1) / kSide; ++column) {
      const size_t index = size_t(row) * columns + column;
      if (!TileFill(surface, surface.tiles[index])) return;
    }
  }
}

void SurfaceTilesCapture(Surface& surface) {
  if (SurfaceTileGridCount(surface.width, surface.height) == 0) return;
  // The surface's type and planes play no part here, so a surface without pixels can still receive
  // tiles.
  if (!GridMatches(surface)) TilesMake(surface);
  const ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  if (copy.pixels.empty()) return;
  for (size_t i = 0; i < surface.tiles.size(); ++i) {
    TileWrite(surface, surface.tiles[i], [&copy](int32_t x, int32_t y) {
      // Image pixels beyond the screen copy turn opaque black. The copy's rows run from the top,
      // so no flip is needed.
      if (x >= copy.width || y >= copy.height) return kOpaque;
      return copy.pixels[size_t(y) * copy.width + x] | kOpaque;
    });
  }
}

// Changes the sheet texels and not the mask plane, so a later upload or refresh of a tile puts
// back the alpha of its type.
bool SurfaceTilesAlphaSet(Surface& surface, const uint32_t* alpha) {
  if (!GridMatches(surface) || alpha == nullptr) return true;
  for (size_t i = 0; i < surface.tiles.size(); ++i) {
    SurfaceTile& tile = surface.tiles[i];
    if (!tile.textured) continue;
    SurfaceTileSheet& sheet = *tile.tileTexture;
    // Clipped to the image: the array has no entries past it, and the spare texels stay
    // transparent.
    const int32_t right = std::min(tile.x + kSide, surface.width);
    const int32_t bottom = std::min(tile.y + kSide, surface.height);
    for (int32_t y = tile.y; y < bottom; ++y) {
      uint32_t* out = sheet.Texel(tile.x, y);
      const uint32_t* in = alpha + size_t(surface.height - 1 - y) * surface.width;
      for (int32_t x = tile.x; x < right; ++x) {
        out[x - tile.x] = (out[x - tile.x] & kColourBits) | ((in[x] & 0xFF) << 24);
      }
    }
    sheet.stale[sheet.TileIndex(tile.x, tile.y)] = 1;
    sheet.anyStale = true;
  }
  return true;
}

// 0 gives 255, 500 gives 127 (127.5 cut off) and 1000 gives 0. Values outside that range wrap in
// the low byte and are not clamped.
uint8_t SurfaceTileAlphaOf(float transmittance) {
  return uint8_t(int32_t(255.0f - transmittance * kTransmittanceToAlpha) & 0xFF);
}

bool SurfaceTilesDraw(Surface& surface, float x, float y, float transmittance,
                      const DisplayMatrix* world, int32_t filter_mode) {
  const uint8_t alpha = SurfaceTileAlphaOf(transmittance);
  SheetQuads lists;
  for (const SurfaceTile& tile : surface.tiles) {
    std::vector<QuadVertex>* quads = lists.For(tile);
    // Tiles of a sheet that cannot be drawn now are left out, and the others still appear.
    if (quads == nullptr) continue;
    QuadAdd(*quads, *tile.tileTexture, float(tile.x) + x, float(tile.y) + y,
            {tile.x, tile.y, tile.x + kSide, tile.y + kSide}, alpha);
  }
  lists.Submit(surface, world, filter_mode);
  return true;
}

bool SurfaceTilesDrawPart(Surface& surface, float x, float y, int32_t source_left,
                          int32_t source_top, int32_t source_right, int32_t source_bottom,
                          float transmittance, const DisplayMatrix* world, int32_t filter_mode) {
  const uint8_t alpha = SurfaceTileAlphaOf(transmittance);
  SheetQuads lists;
  for (const SurfaceTile& tile : surface.tiles) {
    const SurfaceRect part{std::max(tile.x, source_left), std::max(tile.y, source_top),
                           std::min(tile.x + kSide, source_right),
                           std::min(tile.y + kSide, source_bottom)};
    // Tested before asking for the sheet, so sheets wholly outside the part are not uploaded for
    // this draw.
    if (part.right <= part.left || part.bottom <= part.top) continue;
    std::vector<QuadVertex>* quads = lists.For(tile);
    if (quads == nullptr) continue;
    // Shifted so that the source corner lands on (x, y): with source_left 40, the tile at 32 shows
    // pixels 40 to 64 at x, and the tile at 64 follows at x + 24.
    QuadAdd(*quads, *tile.tileTexture, float(part.left - source_left) + x,
            float(part.top - source_top) + y, part, alpha);
  }
  lists.Submit(surface, world, filter_mode);
  return true;
}

}  // namespace tarn
