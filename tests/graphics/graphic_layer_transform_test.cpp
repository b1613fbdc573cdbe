/*
 * Holds the quick ways of turning and scaling a layer against independent ones and demands equal
 * pixels, not similar ones. The turned copy is compared with a plain floating-point lookup per
 * pixel, a cache reused across zoom steps with one built from scratch, and the direct draw with a
 * blit of the copy. Each time a geometry is worked out from the layer's current fields and then
 * passed to the draw or copy call. Pictures come from generators with fixed seeds, so a failure
 * repeats.
 */
#include "graphics/graphic_layer_transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/surface_blit.h"

namespace tarn {
namespace {

// Fills the colour plane, and for a masked picture the mask plane too, with 24-bit noise whose top
// byte is zero. The numbers come from rng in a fixed order, so the pictures of later cases depend
// on those made before. It returns void because gtest's ASSERT macros leave the function without a
// value.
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
  // Two planes of side x side pixels lie one after the other, colours first and masks second, the
  // same layout that PlanesOf gives.
  std::vector<uint32_t> out(2 * static_cast<size_t>(side) * side);
  const double a = angle * kAngleUnitRadians, c = std::cos(a), s = std::sin(a);
  const double m = side / 2.0, halfW = source.width / 2.0, halfH = source.height / 2.0;
  const uint32_t key = source.colourPixels[0];
  for (int32_t row = 0; row < side; ++row) {
    for (int32_t i = 0; i < side; ++i) {
      // Each target pixel is turned back about the square's centre to find its source pixel. With
      // no turn, width 40 and side 45, i = 22 gives 22 - 22.5 + 20 = 19.5, cut to 19. The cast
      // cuts towards zero, so a coordinate such as -0.4 becomes 0 and passes the range check
      // below.
      const int32_t sx = static_cast<int32_t>(c * (i - m) - s * (row - m) + halfW);
      const int32_t sy = static_cast<int32_t>(s * (i - m) + c * (row - m) + halfH);
      // A pixel outside the picture keeps these values: no colour and the full mask, the same mask
      // as a pixel in the key colour.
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

// Reads both planes, so the surface must have a mask plane; ColourOf serves for those without.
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
    // One layer serves all the angles of a case, so each new angle must replace the copy made for
    // the one before.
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
  // The sizes fall, rise and pass the starting size, so a step can find planes larger or smaller
  // than it needs. Pixels left over from an earlier step would show in the comparison.
  for (double scale : {1.0, 0.9, 0.5, 0.51, 0.2, 0.7, 1.3, 1.31, 2.0}) {
    GraphicLayer fresh;
    ASSERT_TRUE(SurfaceCreate(fresh.image, 50, 40, 32));
    ASSERT_TRUE(SurfaceMaskCreate(fresh.image));
    // The 2000 pixels are 50 x 40. The fresh layer gets the same picture but has no earlier step
    // to reuse.
    std::copy_n(zooming.image.colourPixels, 2000, fresh.image.colourPixels);
    std::copy_n(zooming.image.maskPixels, 2000, fresh.image.maskPixels);
    fresh.image.type = kSurfaceMasked;
    for (GraphicLayer* l : {&zooming, &fresh}) {
      l->scaled = true;
      l->scaleX = scale;
      // The factors differ, 0.5 and 0.4 for example, so that mixing up the two axes changes the
      // result.
      l->scaleY = scale * 0.8;
      l->angle = 321;
    }
    const Surface* a =
        GraphicLayerTransformedImage(zooming, GraphicLayerTransformGeometry(zooming));
    const Surface* b = GraphicLayerTransformedImage(fresh, GraphicLayerTransformGeometry(fresh));
    ASSERT_TRUE(a != nullptr && b != nullptr);
    ASSERT_EQ(a->width, b->width);
    ASSERT_EQ(PlanesOf(*a), PlanesOf(*b)) << scale;
    // The scaled picture is checked on its own as well, since a turned lookup can pass over some
    // pixels and miss a wrong one.
    ASSERT_EQ(PlanesOf(zooming.scaledImage.image), PlanesOf(fresh.scaledImage.image)) << scale;
  }
}

std::vector<uint32_t> ColourOf(const Surface& s) {
  return {s.colourPixels, s.colourPixels + static_cast<size_t>(s.width) * s.height};
}

// A turning layer is drawn without a copy; the target gets the bytes a blit of the copy gives,
// for every picture type, opacity, clip and placement partly off the target.
TEST(LayerTransform, TurnedDrawMatchesCopyBlit) {
  std::mt19937 rng(11);
  struct Case {
    int32_t w, h, type;
    double angle, scale;
    int32_t alpha;
    double x, y;
    SurfaceRect clip;
  };
  const SurfaceRect whole{0, 0, 120, 90};
  // A scale of 0.0 leaves the layer unscaled. The right and bottom of a clip lie just outside it,
  // so {0, 30, 120, 31} leaves a single row to draw.
  for (Case k : {Case{70, 50, kSurfaceMasked, 123.4, 0.0, 0, 20, 15, whole},
                 Case{70, 50, kSurfaceMasked, 1000.0, 0.0, 100, -30, -20, whole},
                 Case{33, 80, kSurfaceKeyed, 777.7, 0.0, 0, 60, 10, {10, 5, 90, 60}},
                 Case{90, 60, kSurfaceOpaque, 1500.5, 0.0, 30, 50, 40, whole},
                 Case{60, 40, kSurfaceMasked, 250.0, 1.3, 0, 10, 10, {0, 30, 120, 31}},
                 Case{60, 40, kSurfaceMasked, 1999.0, 0.6, 200, 100, 70, whole}}) {
    GraphicLayer layer;
    RandomPicture(layer.image, k.w, k.h, k.type, rng);
    layer.angle = k.angle;
    layer.alpha = k.alpha;
    layer.x = k.x;
    layer.y = k.y;
    // Off the middle, at (23, 25) for the 70 x 50 picture, so that a wrong centre shifts the
    // result.
    layer.rotateCentreX = k.w / 3;
    layer.rotateCentreY = k.h / 2;
    if (k.scale != 0.0) {
      layer.scaled = true;
      layer.scaleX = k.scale;
      layer.scaleY = k.scale * 1.1;
    }
    Surface direct, blitted;
    RandomPicture(direct, whole.right, whole.bottom, kSurfaceOpaque, rng);
    ASSERT_TRUE(SurfaceCreate(blitted, whole.right, whole.bottom, 32));
    // Both targets start with the same noise, so pixels that are masked, blended or clipped away
    // can be compared too.
    std::copy_n(direct.colourPixels, whole.right * whole.bottom, blitted.colourPixels);
    const LayerTransformGeometry g = GraphicLayerTransformGeometry(layer);
    // Must come before the copy is asked for below, because once a copy for these values exists
    // this call draws nothing itself and returns false.
    ASSERT_TRUE(GraphicLayerTurnedDraw(layer, g, direct, k.clip));
    const Surface* copy = GraphicLayerTransformedImage(layer, g);
    ASSERT_NE(copy, nullptr);
    // The copy goes to the corner of the geometry's drawn rectangle. Its opacity is passed by
    // hand, as the blit is given a surface and not the layer.
    SurfaceBlitClipped(blitted, g.drawn.left, g.drawn.top, *copy, {0, 0, copy->width, copy->height},
                       k.clip, k.alpha);
    EXPECT_EQ(ColourOf(direct), ColourOf(blitted)) << k.angle;
    // The copy now made is the one drawn.
    EXPECT_FALSE(GraphicLayerTurnedDraw(layer, g, direct, k.clip));
  }
}

// Turning, the layer is drawn without a copy; held still for a second draw, it gets one.
TEST(LayerTransform, TurnedDrawMakesTheCopyOnceTheLayerHoldsStill) {
  std::mt19937 rng(13);
  GraphicLayer layer;
  RandomPicture(layer.image, 20, 10, kSurfaceMasked, rng);
  Surface target;
  ASSERT_TRUE(SurfaceCreate(target, 40, 40, 32));
  const SurfaceRect clip{0, 0, 40, 40};
  for (double angle : {100.0, 200.0, 300.0}) {
    layer.angle = angle;
    // True means the draw did the work itself. Each angle differs from the one before, so none of
    // the three draws makes a copy.
    EXPECT_TRUE(GraphicLayerTurnedDraw(layer, GraphicLayerTransformGeometry(layer), target, clip));
  }
  EXPECT_FALSE(layer.rotatedImage.made);
  // The angle is still 300 from the last pass of the loop, so this is the second draw of an
  // unchanged layer.
  EXPECT_FALSE(GraphicLayerTurnedDraw(layer, GraphicLayerTransformGeometry(layer), target, clip));
  // A new picture is a change as much as a new angle.
  ++layer.imageVersion;
  // The copy made above belongs to the old picture version and must not be used, although the
  // angle is the same.
  EXPECT_TRUE(GraphicLayerTurnedDraw(layer, GraphicLayerTransformGeometry(layer), target, clip));
}

}  // namespace
}  // namespace tarn
