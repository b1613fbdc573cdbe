#include <gtest/gtest.h>

#include <vector>

#include "graphics/surface_filters.h"
#include "graphics/surface_scale.h"
#include "support/surface_pixels.h"

namespace tarn {
namespace {

using P = std::vector<uint32_t>;

TEST(SurfaceFilters, PixelValues) {
  struct Case {
    const char* what;
    bool (*filter)(Surface&, SurfaceRect);
    uint32_t in, want;
  };
  // Sepia of white: l is just below 1 (k is the single-precision 1/255), red clamps to 255,
  // green 252, blue 213. Of black: red 0.078512 -> 20, the others clamp to 0.
  const Case cases[] = {
      {"grey of red", SurfaceGrey, 0x00FF0000, 0x004C4C4C},
      {"grey keeps the fourth byte", SurfaceGrey, 0xAB0000FF, 0xAB191919},
      {"negative", SurfaceNegative, 0x12345678, 0x12CBA987},
      {"sepia of white", SurfaceSepia, 0x00FFFFFF, 0x00FFFCD5},
      {"sepia of a colour", SurfaceSepia, 0x005AC80A, 0x00A58F68},
      {"sepia of black", SurfaceSepia, 0x77000000, 0x77140000},
  };
  for (const Case& c : cases) {
    Surface s;
    SurfaceFill(s, 1, 1, {c.in});
    EXPECT_FALSE(c.filter(s, {0, 0, 1, 1}));
    EXPECT_EQ(SurfacePixels(s)[0], c.want) << c.what << std::hex << " got " << SurfacePixels(s)[0];
  }
}

TEST(SurfaceFilters, RectangleIsClampedToTheSurface) {
  Surface s;
  SurfaceFill(s, 3, 2, {0, 0, 0, 0, 0, 0});
  SurfaceNegative(s, {1, -5, 99, 1});
  EXPECT_EQ(SurfacePixels(s), (P{0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0}));
  SurfaceNegative(s, {5, 5, 9, 9});  // wholly outside
  EXPECT_EQ(SurfacePixels(s), (P{0, 0xFFFFFF, 0xFFFFFF, 0, 0, 0}));
}

TEST(SurfaceFill, ColoursAreBgrValues) {
  Surface s;
  SurfaceFill(s, 2, 2, {0xFF000000, 0xFF000000, 0xFF000000, 0xFF000000});
  EXPECT_TRUE(SurfaceFill(s, 0x00112233));
  EXPECT_EQ(SurfacePixels(s), (P(4, 0x00332211)));
  EXPECT_TRUE(SurfaceRectFill(s, {1, 1, 5, 5}, 0x000000FF));
  EXPECT_EQ(SurfacePixels(s), (P{0x332211, 0x332211, 0x332211, 0xFF0000}));
  s.type = kSurfaceKeyed;  // not filled
  SurfaceRectFill(s, {0, 0, 2, 2}, 0);
  EXPECT_EQ(SurfacePixels(s)[0], 0x332211u);
}

TEST(SurfaceShrink, BoxFilters) {
  Surface source, target;
  SurfaceFill(source, 4, 4, P(16, 0x04040404));
  SurfaceFill(target, 2, 2, P(4, 9));
  SurfaceShrink2(target, source);
  EXPECT_EQ(SurfacePixels(target), P(4, 0x04040404));
  SurfaceFill(source, 4, 4, P(16, 0x03030303));
  SurfaceShrink2(target, source);
  EXPECT_EQ(SurfacePixels(target), P(4, 0));

  // 4 x 4: each byte the floor of the mean of sixteen; a larger target keeps its top row.
  std::vector<uint32_t> ramp(16);
  for (uint32_t i = 0; i < 16; ++i) ramp[i] = i * 0x01010101u + 0x10000000u * (i % 2);
  SurfaceFill(source, 4, 4, ramp);
  SurfaceFill(target, 1, 2, {7, 7});
  SurfaceShrink4(target, source);
  // Sum of 0..15 is 120 -> 7; the fourth byte adds 8 x 16 = 128 -> 7 + 8.
  EXPECT_EQ(SurfacePixels(target), (P{7, 0x0F070707}));
}

TEST(SurfaceStretchBlit, AveragesAndRepeats) {
  Surface source, target;
  SurfaceFill(source, 2, 2, {0x00000000, 0x00000002, 0x00000004, 0x00000007});
  SurfaceFill(target, 1, 1, {9});
  EXPECT_TRUE(SurfaceStretchBlit(target, 0, 0, 1, 1, source, 0, 0, 2, 2));
  EXPECT_EQ(SurfacePixels(target), (P{0x00000003}));  // (0 + 2 + 4 + 7 + 2) / 4, rounded
  SurfaceFill(target, 4, 2, P(8, 9));
  SurfaceStretchBlit(target, 0, 0, 4, 2, source, 0, 0, 2, 2);
  EXPECT_EQ(SurfacePixels(target), (P{0, 0, 2, 2, 4, 4, 7, 7}));
  // Only opaque sources are stretched; the target stays.
  source.type = kSurfaceMasked;
  EXPECT_FALSE(SurfaceStretchBlit(target, 0, 0, 1, 1, source, 0, 0, 2, 2));
  EXPECT_EQ(SurfacePixels(target)[0], 0u);
}

}  // namespace
}  // namespace tarn
