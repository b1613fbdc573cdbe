#include "graphics/graphic_layer_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/graphic_layer.h"

namespace tarn {
namespace {

void RandomPicture(Surface& s, int32_t w, int32_t h, int32_t type, std::mt19937& rng) {
  ASSERT_TRUE(SurfaceCreate(s, w, h, 32));
  for (int32_t i = 0; i < w * h; ++i) s.colourPixels[i] = rng() & 0x00FFFFFF;
  if (type == kSurfaceMasked) {
    ASSERT_TRUE(SurfaceMaskCreate(s));
    for (int32_t i = 0; i < w * h; ++i) s.maskPixels[i] = rng() & 0x00FFFFFF;
  }
  if (type == kSurfaceKeyed) {
    // Some pixels with the key colour, so that both mask values appear.
    for (int32_t i = 0; i < w * h; i += 3) s.colourPixels[i] = s.colourPixels[0];
  }
  s.type = type;
}

// The turned copy as the per-pixel double lookup gives it.
std::vector<uint32_t> TurnedByDoubles(const Surface& source, double angle, int32_t side,
                                      bool maskPlane) {
  std::vector<uint32_t> out(2 * static_cast<size_t>(side) * side);
  const double a = angle * kAngleUnitRadians, c = std::cos(a), s = std::sin(a);
  const double m = side / 2.0, halfW = source.width / 2.0, halfH = source.height / 2.0;
  const uint32_t key = source.colourPixels[0];
  for (int32_t row = 0; row < side; ++row) {
    for (int32_t i = 0; i < side; ++i) {
      const int32_t sx = static_cast<int32_t>(c * (i - m) - s * (row - m) + halfW);
      const int32_t sy = static_cast<int32_t>(s * (i - m) + c * (row - m) + halfH);
      uint32_t colour = 0, mask = 0x00FFFFFF;
      if (sx >= 0 && sy >= 0 && sx < source.width && sy < source.height) {
        const size_t index = static_cast<size_t>(sy) * source.width + sx;
        colour = source.colourPixels[index];
        mask = maskPlane                                       ? source.maskPixels[index]
               : source.type == kSurfaceKeyed && colour == key ? 0x00FFFFFF
                                                               : 0;
      }
      out[static_cast<size_t>(row) * side + i] = colour;
      out[static_cast<size_t>(side) * side + static_cast<size_t>(row) * side + i] = mask;
    }
  }
  return out;
}

std::vector<uint32_t> PlanesOf(const Surface& s) {
  const size_t n = static_cast<size_t>(s.width) * s.height;
  std::vector<uint32_t> out(s.colourPixels, s.colourPixels + n);
  out.insert(out.end(), s.maskPixels, s.maskPixels + n);
  return out;
}

TEST(LayerTransform, TurnedCopyMatchesDoubleLookup) {
  std::mt19937 rng(7);
  struct Case {
    int32_t w, h, type;
  };
  for (Case k :
       {Case{37, 23, kSurfaceMasked}, Case{64, 64, kSurfaceKeyed}, Case{300, 11, kSurfaceOpaque}}) {
    GraphicLayer layer;
    RandomPicture(layer.image, k.w, k.h, k.type, rng);
    // Right angles put many coordinates exactly on integers.
    for (double angle : {500.0, 1000.0, 250.0, 3.7, -777.25, 1234.5678, 1999.0}) {
      layer.angle = angle;
      const LayerTransformGeometry g = GraphicLayerTransformGeometry(layer);
      const Surface* turned = GraphicLayerTransformedImage(layer, g);
      ASSERT_NE(turned, nullptr);
      ASSERT_EQ(PlanesOf(*turned),
                TurnedByDoubles(layer.image, angle, g.side, k.type == kSurfaceMasked))
          << k.w << " " << angle;
    }
  }
}

// A zoom reuses the copy's planes; each step gives what a copy made afresh gives.
TEST(LayerTransform, ZoomStepsMatchFreshCopies) {
  std::mt19937 rng(9);
  GraphicLayer zooming;
  RandomPicture(zooming.image, 50, 40, kSurfaceMasked, rng);
  zooming.scaled = true;
  zooming.angle = 321;
  for (double scale : {1.0, 0.9, 0.5, 0.51, 0.2, 0.7, 1.3, 1.31, 2.0}) {
    GraphicLayer fresh;
    ASSERT_TRUE(SurfaceCreate(fresh.image, 50, 40, 32));
    ASSERT_TRUE(SurfaceMaskCreate(fresh.image));
    std::copy_n(zooming.image.colourPixels, 2000, fresh.image.colourPixels);
    std::copy_n(zooming.image.maskPixels, 2000, fresh.image.maskPixels);
    fresh.image.type = kSurfaceMasked;
    for (GraphicLayer* l : {&zooming, &fresh}) {
      l->scaled = true;
      l->scaleX = scale;
      l->scaleY = scale * 0.8;
      l->angle = 321;
    }
    const Surface* a =
        GraphicLayerTransformedImage(zooming, GraphicLayerTransformGeometry(zooming));
    const Surface* b = GraphicLayerTransformedImage(fresh, GraphicLayerTransformGeometry(fresh));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(PlanesOf(*a), PlanesOf(*b)) << scale;
    ASSERT_EQ(PlanesOf(zooming.scaledImage.image), PlanesOf(fresh.scaledImage.image)) << scale;
  }
}

}  // namespace
}  // namespace tarn
