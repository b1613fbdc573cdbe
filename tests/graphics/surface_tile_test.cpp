#include "graphics/surface_tile.h"

#include <gtest/gtest.h>

#include "graphics/display_device.h"
#include "graphics/surface.h"
#include "graphics/surface_filters.h"

namespace tarn {
namespace {

// Image pixels as 0x00RRGGBB, rows from the top.
uint32_t& At(Surface& s, uint32_t* plane, int32_t x, int32_t y) {
  return s.Row(plane, y)[x];
}

void Make(Surface& s, int32_t w, int32_t h, int32_t type, uint32_t rgb = 0x123456) {
  ASSERT_TRUE(SurfaceCreate(s, w, h, 32));
  s.type = type;
  for (int32_t i = 0; i < w * h; ++i) s.colourPixels[i] = rgb;
  if (type == kSurfaceMasked) {
    ASSERT_TRUE(SurfaceMaskCreate(s));
  }
}

// The texel that image pixel (x, y) became.
uint32_t Texel(Surface& s, int32_t x, int32_t y) {
  return *s.tiles.front().tileTexture->Texel(x, y);
}

TEST(SurfaceTileTest, GridCountsTileOriginsAndPaddingTexels) {
  struct Case {
    int32_t w, h, tiles;
  } cases[] = {{100, 40, 8}, {32, 32, 1}, {33, 1, 2}, {640, 480, 300}, {1, 65, 3}};
  for (const Case& c : cases) EXPECT_EQ(SurfaceTileGridCount(c.w, c.h), c.tiles) << c.w;

  Surface s;
  Make(s, 100, 40, kSurfaceOpaque);
  ASSERT_TRUE(SurfaceTilesEnsure(s));
  ASSERT_EQ(s.tiles.size(), 8u);
  EXPECT_EQ(s.tiles[5].x, 32);  // row by row from the top: tile 5 is the second of row 1
  EXPECT_EQ(s.tiles[5].y, 32);
  for (int32_t y = 0; y < 64; ++y) {
    for (int32_t x = 0; x < 128; ++x) {
      const bool inside = x < 100 && y < 40;
      ASSERT_EQ(Texel(s, x, y), inside ? 0xFF123456u : 0u) << x << "," << y;
    }
  }
}

TEST(SurfaceTileTest, TexelRulesOfTheSurfaceTypes) {
  Surface keyed;
  Make(keyed, 3, 2, kSurfaceKeyed, 0x00FF00FF);
  At(keyed, keyed.colourPixels, 1, 0) = 0x00FF00FE;
  At(keyed, keyed.colourPixels, 2, 1) = 0x01FF00FF;  // the alpha byte is no part of the key
  ASSERT_TRUE(SurfaceTilesEnsure(keyed));
  EXPECT_EQ(Texel(keyed, 0, 0), 0u);
  EXPECT_EQ(Texel(keyed, 1, 0), 0xFFFF00FEu);
  EXPECT_EQ(Texel(keyed, 2, 1), 0u);

  Surface masked;
  Make(masked, 2, 1, kSurfaceMasked, 0x00406080);
  At(masked, masked.maskPixels, 0, 0) = 0x000000C0;
  At(masked, masked.maskPixels, 1, 0) = 0x00FFFF00;  // only the blue byte counts
  ASSERT_TRUE(SurfaceTilesEnsure(masked));
  EXPECT_EQ(Texel(masked, 0, 0), 0x3F406080u);
  EXPECT_EQ(Texel(masked, 1, 0), 0xFF406080u);
}

TEST(SurfaceTileTest, SurfacesWithoutPixelsToShowGetNoTiles) {
  for (int32_t type : {kSurfaceEmpty, kSurfaceFilterSepia, kSurfaceFilterNone}) {
    Surface s;
    Make(s, 8, 8, kSurfaceOpaque);
    s.type = type;
    EXPECT_FALSE(SurfaceTilesEnsure(s)) << type;
    EXPECT_TRUE(s.tiles.empty()) << type;
  }
  Surface none;
  EXPECT_FALSE(SurfaceTilesEnsure(none));
}

// Additive tiles hold the colour, subtractive ones its inverse (what is taken away), opaque
// without a mask.
TEST(SurfaceTileTest, AdditiveAndSubtractiveTilesHoldWhatTheyBlendIn) {
  Surface additive, subtractive;
  Make(additive, 8, 8, kSurfaceAdditive);
  Make(subtractive, 8, 8, kSurfaceSubtractive);
  ASSERT_TRUE(SurfaceTilesEnsure(additive));
  ASSERT_TRUE(SurfaceTilesEnsure(subtractive));
  EXPECT_EQ(Texel(additive, 3, 3), 0xFF123456u);
  EXPECT_EQ(Texel(subtractive, 3, 3), 0xFFEDCBA9u);
}

TEST(SurfaceTileTest, RectFillRefillsTheTouchedTilesOnly) {
  Surface s;
  Make(s, 64, 32, kSurfaceOpaque, 0x000000);
  ASSERT_TRUE(SurfaceTilesEnsure(s));
  // Changed in place without a fill, the plane does not reach the texels.
  At(s, s.colourPixels, 40, 5) = 0x0000FF;
  SurfaceRectFill(s, {2, 3, 10, 6}, 0x00FF0000);  // 0x00BBGGRR: blue
  EXPECT_EQ(Texel(s, 2, 3), 0xFF0000FFu);
  EXPECT_EQ(Texel(s, 9, 5), 0xFF0000FFu);
  EXPECT_EQ(Texel(s, 10, 5), 0xFF000000u);
  EXPECT_EQ(Texel(s, 40, 5), 0xFF000000u);
  SurfaceRectFill(s, {31, 0, 33, 1}, 0x000000);  // now both tiles refill from the plane
  EXPECT_EQ(Texel(s, 40, 5), 0xFF0000FFu);
}

TEST(SurfaceTileTest, AlphaSetAndCaptureWriteTheirTexels) {
  Surface s;
  Make(s, 40, 2, kSurfaceOpaque, 0x00ABCDEF);
  ASSERT_TRUE(SurfaceTilesEnsure(s));
  std::vector<uint32_t> alpha(80, 0x1234);
  alpha[0] = 0x99;  // plane order: the bottom row's first pixel
  ASSERT_TRUE(SurfaceTilesAlphaSet(s, alpha.data()));
  EXPECT_EQ(Texel(s, 0, 1), 0x99ABCDEFu);
  EXPECT_EQ(Texel(s, 39, 0), 0x34ABCDEFu);
  EXPECT_EQ(Texel(s, 40, 0), 0u);  // padding keeps its value

  ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  copy.width = 40;
  copy.height = 2;
  copy.pixels.assign(80, 0x00102030);
  copy.pixels[41] = 0x00445566;  // row 1, column 1
  Surface target;
  target.width = 40;
  target.height = 2;
  SurfaceTilesCapture(target);
  copy = {};
  ASSERT_EQ(target.tiles.size(), 2u);
  EXPECT_EQ(Texel(target, 1, 1), 0xFF445566u);
  EXPECT_EQ(Texel(target, 0, 0), 0xFF102030u);
}

TEST(SurfaceTileTest, DiffuseAlphaOfTransmittance) {
  struct Case {
    float transmittance;
    uint8_t alpha;
  } cases[] = {{0, 255}, {1000, 0}, {500, 127}, {1, 254}, {999, 0}};
  for (const Case& c : cases) EXPECT_EQ(SurfaceTileAlphaOf(c.transmittance), c.alpha);
}

}  // namespace
}  // namespace tarn
