#include <gtest/gtest.h>

#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layer_transform.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite_array.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_load.h"

namespace tarn {
namespace {

// Pixels are read and written as 0x00RRGGBB, rows from the top.
uint32_t& At(Surface& s, int32_t x, int32_t y) {
  return s.Row(s.colourPixels, y)[x];
}

void Solid(Surface& s, int32_t w, int32_t h, uint32_t rgb) {
  ASSERT_TRUE(SurfaceCreate(s, w, h, 32));
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) At(s, x, y) = rgb;
  }
}

// A picture from pixels given row by row from the top.
void Picture(Surface& s, int32_t w, int32_t h, const std::vector<uint32_t>& rgb) {
  ASSERT_TRUE(SurfaceCreate(s, w, h, 32));
  for (int32_t i = 0; i < w * h; ++i) At(s, i % w, i / w) = rgb[i];
}

GraphicLayer& Layer(GraphicLayerManager& m, int32_t number, double x = 0, double y = 0) {
  GraphicLayer& l = *GraphicLayerCreate(m, number);
  l.visible = 1;
  l.x = x;
  l.y = y;
  return l;
}

// A sprite showing the whole of a picture at (x, y) of its layer.
Sprite* SpriteOf(GraphicLayer& layer, Surface& picture, int32_t x, int32_t y) {
  auto s = std::make_unique<Sprite>();
  const SpriteFrame frame{0, 0, picture.width, picture.height, 100, 0, 0, kFrameShow};
  SpriteFramesBind(*s, &picture, x, y, 0, 1, &frame, 1);
  Sprite* raw = s.get();
  EXPECT_TRUE(SpriteAdd(layer, s));
  return raw;
}

std::vector<uint32_t> Row(Surface& s, int32_t y) {
  std::vector<uint32_t> out;
  for (int32_t x = 0; x < s.width; ++x) out.push_back(At(s, x, y));
  return out;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;
const SurfaceRect kWhole{0, 0, 9999, 9999};

TEST(GraphicLayersCompose, SmallSceneInLayerOrder) {
  GraphicLayerManager m;
  Surface target;
  Solid(target, 8, 2, 0);
  Solid(Layer(m, 0).image, 8, 2, kBlue);
  // A masked picture: opaque, transparent and half-transparent pixels.
  GraphicLayer& masked = Layer(m, 5, 1, 0);
  Picture(masked.image, 3, 1, {kRed, kRed, kWhite});
  ASSERT_TRUE(SurfaceMaskCreate(masked.image));
  masked.image.type = kSurfaceMasked;
  masked.image.Row(masked.image.maskPixels, 0)[1] = 0xFFFFFF;
  masked.image.Row(masked.image.maskPixels, 0)[2] = 0x808080;
  // Sprites are placed by the layer's position less its origin; the picture ignores the origin.
  GraphicLayer& top = Layer(m, 9, 5, 1);
  top.originX = 2;
  Solid(top.image, 1, 1, kGreen);
  Surface dot;
  Solid(dot, 1, 1, kWhite);
  SpriteOf(top, dot, 0, 0);
  // Hidden layers draw nothing, also not their sprites.
  GraphicLayer& hidden = Layer(m, 10);
  hidden.visible = 0;
  Solid(hidden.image, 8, 2, kRed);
  SpriteOf(hidden, dot, 0, 0);
  // Lower numbers go first, whatever the order of creation.
  Solid(Layer(m, -1).image, 8, 2, kRed);

  ASSERT_TRUE(GraphicLayersComposeAll(m, target, kWhole));
  EXPECT_EQ(Row(target, 0),
            (std::vector<uint32_t>{kBlue, kRed, kBlue, 0x7F7FFF, kBlue, kBlue, kBlue, kBlue}));
  EXPECT_EQ(Row(target, 1),
            (std::vector<uint32_t>{kBlue, kBlue, kBlue, kWhite, kBlue, kGreen, kBlue, kBlue}));
}

TEST(GraphicLayersCompose, EmptyClipComposesNothing) {
  GraphicLayerManager m;
  Surface target;
  Solid(target, 2, 2, 0);
  Solid(Layer(m, 0).image, 2, 2, kRed);
  EXPECT_FALSE(GraphicLayersComposeAll(m, target, {1, 1, 1, 2}));
  EXPECT_EQ(At(target, 1, 1), 0u);
}

// White over black through trunc(transmittance x 0.255) as the blit opacity.
TEST(GraphicLayersCompose, Transmittance) {
  struct Case {
    double transmittance;
    uint8_t spritesOpaque;
    int32_t alpha;
    uint32_t picture, sprite;
  };
  const Case cases[] = {
      {-5, 0, 0, kWhite, kWhite},       {0, 0, 0, kWhite, kWhite},
      {300, 0, 76, 0xB4B4B4, 0xB4B4B4},  // weight floor(255 x 76 / 256) = 75
      {300, 1, 76, 0xB4B4B4, kWhite},   {999, 0, 254, 0x020202, 0x020202},
      {1000, 0, 255, 0, 0x010101},  // no picture; sprites at opacity 255
      {5000, 0, 255, 0, 0x010101},
  };
  for (const Case& c : cases) {
    GraphicLayerManager m;
    Surface target;
    Solid(target, 2, 1, 0);
    GraphicLayer& l = Layer(m, 3);
    Solid(l.image, 1, 1, kWhite);
    l.transmittance = c.transmittance;
    l.spritesOpaque = c.spritesOpaque;
    Surface white;
    Solid(white, 1, 1, kWhite);
    SpriteOf(l, white, 1, 0);
    GraphicLayersComposeAll(m, target, kWhole);
    EXPECT_EQ(l.alpha, c.alpha) << c.transmittance;
    EXPECT_EQ(At(target, 0, 0), c.picture) << c.transmittance;
    EXPECT_EQ(At(target, 1, 0), c.sprite) << c.transmittance;
  }
}

uint32_t Filtered(uint32_t rgb, std::initializer_list<bool (*)(Surface&, SurfaceRect)> filters) {
  Surface one;
  Solid(one, 1, 1, rgb);
  for (auto f : filters) f(one, {0, 0, 1, 1});
  return At(one, 0, 0);
}

// Filters change what lies below them, cumulatively, and nothing above.
TEST(GraphicLayersCompose, FilterLayers) {
  const uint32_t low = 0x3366CC, middle = 0x80C020, high = 0x102030;
  GraphicLayerManager m;
  Surface target;
  Solid(target, 3, 1, 0);
  Solid(Layer(m, 10).image, 3, 1, low);
  Solid(Layer(m, 25, 1, 0).image, 2, 1, middle);
  Solid(Layer(m, 40, 2, 0).image, 1, 1, high);
  Layer(m, 20).image.type = kSurfaceFilterSepia;
  Layer(m, 30).image.type = kSurfaceFilterNegative;
  Layer(m, 35).image.type = kSurfaceFilterNone;
  GraphicLayer& hiddenGrey = Layer(m, 36);
  hiddenGrey.image.type = kSurfaceFilterGrey;
  hiddenGrey.visible = 0;
  GraphicLayersComposeAll(m, target, kWhole);
  EXPECT_EQ(At(target, 0, 0), Filtered(low, {SurfaceSepia, SurfaceNegative}));
  EXPECT_EQ(At(target, 1, 0), Filtered(middle, {SurfaceNegative}));
  EXPECT_EQ(At(target, 2, 0), high);
  EXPECT_NE(Filtered(low, {SurfaceSepia, SurfaceNegative}),
            Filtered(low, {SurfaceNegative, SurfaceSepia}));

  // A filter works inside the clip only.
  Solid(target, 3, 1, 0);
  GraphicLayersComposeAll(m, target, {0, 0, 1, 1});
  EXPECT_EQ(At(target, 1, 0), 0u);
}

// A sprite is clipped like the pictures: pixels outside the clip stay as they were.
TEST(GraphicLayersCompose, SpritesAreClipped) {
  GraphicLayerManager m;
  Surface target;
  Solid(target, 4, 4, 0);
  Surface white;
  Solid(white, 4, 4, kWhite);
  SpriteOf(Layer(m, 1), white, 0, 0);
  GraphicLayersComposeAll(m, target, {1, 1, 3, 3});
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
      EXPECT_EQ(At(target, x, y), inside ? kWhite : 0u) << x << "," << y;
    }
  }
}

TEST(GraphicLayersCompose, OriginalFontGlyphsTakeTheirOwnColour) {
  Surface& font = OriginalFontSurface;
  Solid(font, 4, 2, 0);
  font.animation.records = {{0, 0, 2, 2, 100, 0, 0, kFrameShow}};
  font.animation.recordCount = 1;
  font.animation.patternCount = 1;
  font.animation.patternStart = {0};
  font.animation.patternLength = {1};
  GraphicLayerManager m;
  Surface target;
  Solid(target, 4, 2, kWhite);
  GraphicLayer& text = Layer(m, 10);
  for (auto [x, colour] : {std::pair{0, 0x0000FFu}, std::pair{2, 0x00FF00u}}) {
    auto glyph = std::make_unique<Sprite>();
    SpriteOriginalFontBind(*glyph, 0, x, 0, colour, 0, kColourDefault, kColourDefault);
    EXPECT_EQ(glyph->kind, kSpriteOriginalGlyph);
    ASSERT_TRUE(SpriteAdd(text, glyph));
  }
  GraphicLayersComposeAll(m, target, kWhole);
  EXPECT_EQ(At(target, 1, 1), kRed);  // 0x00BBGGRR colours
  EXPECT_EQ(At(target, 2, 0), kGreen);
  SurfaceRelease(font);
  AnimationTableFree(font.animation);
}

TEST(GraphicLayersCompose, CacheStandsForTheLowerLayers) {
  GraphicLayerManager m;
  GraphicLayer& low = Layer(m, 3);
  Solid(low.image, 2, 1, kRed);
  Solid(Layer(m, 8, 1, 0).image, 1, 1, kGreen);
  ASSERT_TRUE(GraphicCacheBuild(m, 5, 2, 1));
  At(low.image, 0, 0) = kBlue;
  Surface target;
  Solid(target, 2, 1, 0);
  GraphicLayersComposeAll(m, target, kWhole);
  EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{kRed, kGreen}));
  // A composition of only some of the cached layers, or of layers above them, leaves the cache
  // out.
  Solid(target, 2, 1, 0);
  GraphicLayersCompose(m, target, kWhole, kLayerNumberHighest, 6, 0);
  EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{0, kGreen}));
  GraphicLayersCompose(m, target, kWhole, 4, kLayerNumberLowest, 0);
  EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{kBlue, kRed}));
  GraphicCacheFree(m);
  GraphicLayersComposeAll(m, target, kWhole);
  EXPECT_EQ(At(target, 0, 0), kBlue);
}

TEST(GraphicLayersCompose, EffectLayersThroughTheirWorkImage) {
  auto& table = EffectLayerTable();
  table[0] = 50;
  GraphicLayerManager m;
  Surface target;
  Solid(target, 2, 1, 0);
  GraphicLayer& effect = Layer(m, 50);
  Surface white;
  Solid(white, 1, 1, kWhite);
  SpriteOf(effect, white, 0, 0);
  SpriteOf(effect, white, 1, 0);
  // The work image decides per pixel how much of each particle shows.
  GraphicLayerWorkImageCreate(effect, 2, 1);
  At(effect.workImage, 0, 0) = 0xFFFFFF;
  At(effect.workImage, 1, 0) = 0x808080;
  GraphicLayersCompose(m, target, kWhole, kLayerNumberHighest, kLayerNumberLowest,
                       kComposeWithoutEffectLayers);
  EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{0, 0}));
  EffectLayersCompose(m, target, kWhole);
  EXPECT_EQ(Row(target, 0), (std::vector<uint32_t>{kWhite, 0x7F7F7F}));
  EXPECT_EQ(effect.useWorkImage, 0);
  table.fill(-1);
}

TEST(GraphicLayersCompose, ScaledLayerKeepsItsCentre) {
  struct Case {
    int32_t centre;
    int32_t left;
  };
  for (const Case c : {Case{0, 2}, Case{1, 1}}) {
    GraphicLayerManager m;
    Surface target;
    Solid(target, 8, 8, 0);
    GraphicLayer& l = Layer(m, 1, 2, 2);
    Picture(l.image, 2, 2, {kRed, kGreen, kBlue, kWhite});
    l.scaled = 1;
    l.scaleX = l.scaleY = 2.0;
    l.scaleCentreX = l.scaleCentreY = c.centre;
    GraphicLayersComposeAll(m, target, kWhole);
    const int32_t x = c.left;
    EXPECT_EQ(At(target, x - 1, x), 0u) << c.centre;
    EXPECT_EQ(At(target, x, x), kRed) << c.centre;
    EXPECT_EQ(At(target, x + 1, x + 1), kRed) << c.centre;
    EXPECT_EQ(At(target, x + 3, x), kGreen) << c.centre;
    EXPECT_EQ(At(target, x, x + 3), kBlue) << c.centre;
    EXPECT_EQ(At(target, x + 3, x + 3), kWhite) << c.centre;
    EXPECT_EQ(At(target, x + 4, x + 3), 0u) << c.centre;
  }
}

// A 4 x 2 picture turned by 500 units (90 degrees clockwise) about its centre: a 5 x 5 square
// whose corners outside the picture stay transparent. The left edge of the picture becomes the
// top edge; the two rows of the picture fill three columns, as the truncating lookup gives.
TEST(GraphicLayersCompose, RotatedNinetyDegrees) {
  GraphicLayerManager m;
  Surface target;
  const uint32_t bg = 0x111111;
  Solid(target, 16, 16, bg);
  GraphicLayer& l = Layer(m, 1, 10, 10);
  auto p = [](int32_t x, int32_t y) { return uint32_t(0x100000 * (y + 1) + 0x10 * (x + 1)); };
  Picture(l.image, 4, 2, {p(0, 0), p(1, 0), p(2, 0), p(3, 0), p(0, 1), p(1, 1), p(2, 1), p(3, 1)});
  l.angle = 500;
  l.rotateCentreX = 2;
  l.rotateCentreY = 1;
  GraphicLayersComposeAll(m, target, kWhole);
  for (int32_t y = 8; y < 15; ++y) {
    for (int32_t x = 8; x < 15; ++x) {
      const int32_t column = x - 9;
      const int32_t row = y - 9;
      uint32_t want = bg;
      if (row >= 0 && row < 4 && column >= 1 && column <= 3) want = p(row, column == 3 ? 0 : 1);
      EXPECT_EQ(At(target, x, y), want) << x << "," << y;
    }
  }
  EXPECT_TRUE(GraphicLayerDrawnRect(l).left == 9 && GraphicLayerDrawnRect(l).right == 14);

  // Turned, a colour-keyed picture keeps its key colour (its bottom-left pixel) transparent.
  l.image.type = kSurfaceKeyed;
  Solid(target, 16, 16, bg);
  GraphicLayersComposeAll(m, target, kWhole);
  EXPECT_EQ(At(target, 10, 9), bg);
  EXPECT_EQ(At(target, 11, 9), bg);
  EXPECT_EQ(At(target, 12, 9), p(0, 0));
  EXPECT_EQ(At(target, 10, 10), p(1, 1));
}

// Composing only the dirty rectangle after a change of a transformed layer gives the same frame
// as composing everything again.
TEST(GraphicLayersCompose, NoStalePixelsAfterTransformedLayerChanges) {
  struct Case {
    const char* what;
    void (*change)(GraphicLayer&);
  };
  const Case cases[] = {
      {"rotation step", [](GraphicLayer& l) { l.angle = 500; }},
      {"scale shrinks about the centre",
       [](GraphicLayer& l) {
         l.scaleX = 1.2;
         l.scaleY = 0.8;
       }},
      {"rotate centre moves", [](GraphicLayer& l) { l.rotateCentreX = 0; }},
      {"scaled back to natural size", [](GraphicLayer& l) { l.scaleX = l.scaleY = 1.0; }},
      {"moved", nullptr},
  };
  for (const Case& c : cases) {
    GraphicLayerManager m;
    Solid(Layer(m, 0).image, 64, 64, 0x204060);
    GraphicLayer& l = Layer(m, 5, 24, 24);
    Solid(l.image, 16, 8, 0xE0C0A0);
    l.scaled = 1;
    l.scaleX = l.scaleY = 2.0;
    l.scaleCentreX = 8;
    l.scaleCentreY = 4;
    l.angle = 250;
    l.rotateCentreX = 8;
    l.rotateCentreY = 4;
    Surface shown;
    Solid(shown, 64, 64, 0);
    GraphicLayersComposeAll(m, shown, kWhole);
    m.dirtyRect = {};
    if (c.change != nullptr) {
      c.change(l);
      GraphicLayerInvalidate(l);
    } else {
      GraphicLayerMove(l, 20, 30);
    }
    GraphicLayersComposeAll(m, shown, m.dirtyRect);
    Surface fresh;
    Solid(fresh, 64, 64, 0);
    GraphicLayersComposeAll(m, fresh, kWhole);
    int32_t stale = 0;
    for (int32_t y = 0; y < 64; ++y) {
      for (int32_t x = 0; x < 64; ++x) stale += At(shown, x, y) != At(fresh, x, y);
    }
    EXPECT_EQ(stale, 0) << c.what;
  }
}

// A sprite of a scrolled layer is redrawn where it is drawn, not where the origin would be.
TEST(GraphicLayersCompose, ScrolledSpriteLeavesNoStalePixels) {
  GraphicLayerManager m;
  Solid(Layer(m, 0).image, 32, 4, kBlue);
  GraphicLayer& history = Layer(m, 5, 20, 0);
  history.originX = 16;
  Surface white;
  Solid(white, 2, 2, kWhite);
  Sprite* sprite = SpriteOf(history, white, 0, 1);
  Surface shown;
  Solid(shown, 32, 4, 0);
  GraphicLayersComposeAll(m, shown, kWhole);
  EXPECT_EQ(At(shown, 4, 1), kWhite);
  m.dirtyRect = {};
  SpriteRemove(history, sprite);
  GraphicLayersComposeAll(m, shown, m.dirtyRect);
  EXPECT_EQ(At(shown, 4, 1), kBlue);
  EXPECT_EQ(At(shown, 5, 2), kBlue);
}

// Scale factors come from scripts: a copy too large to make leaves the picture undrawn.
TEST(GraphicLayersCompose, OversizedScaleDrawsNothing) {
  GraphicLayerManager m;
  Surface target;
  Solid(target, 4, 4, 0);
  GraphicLayer& l = Layer(m, 1);
  Solid(l.image, 640, 480, kWhite);
  l.scaled = 1;
  l.scaleX = l.scaleY = 20.0;
  EXPECT_TRUE(GraphicLayersComposeAll(m, target, kWhole));
  EXPECT_EQ(At(target, 0, 0), 0u);
  l.scaleX = -1.0;
  EXPECT_TRUE(GraphicLayersComposeAll(m, target, kWhole));
  EXPECT_EQ(At(target, 0, 0), 0u);
}

}  // namespace
}  // namespace tarn
