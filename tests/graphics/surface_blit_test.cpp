/*
 * Draws tiny surfaces onto each other and compares the target's raw 32-bit words, which pins
 * rounding, clipping and the fourth byte exactly. A test fills its surfaces from lists given top
 * row first, runs a blit, shadow or mix function, then reads the target back. In plain and masked
 * blits a mixed channel is (source * (256 - w) + target * w) >> 8, where w is a mask byte or the
 * opacity minus 1. Some tests draw on or refill the same target several times, so the order of
 * their steps matters.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/surface_blit.h"
#include "support/surface_pixels.h"

namespace tarn {
namespace {

using P = std::vector<uint32_t>;
// Larger than every source here, so it asks for the whole picture and relies on the blit to cut
// the rectangle to the source's size.
const SurfaceRect kAll{0, 0, 100, 100};

// One source pixel over one target pixel, by type, mask and opacity.
TEST(SurfaceBlit, GoldenPixelsByType) {
  struct Case {
    const char* what;
    // In types 4 and 5 the mask selects where the effect applies, not how strongly: grey 0x80
    // still adds 0x40 to 0x80 in full, giving 0xC0.
    int32_t type;
    uint32_t source, mask, target;
    int32_t opacity;
    uint32_t want;
  };
  // Opacity 128 is weight 127: white over black gives 255 * 129 >> 8 = 128 (0x80), black over
  // white 255 * 127 >> 8 = 126 (0x7E). A mask byte is its own weight, so 0x80 turns white over
  // black into 0x7F. For type 2 only the exact word 0x00FFFFFF keeps the target untouched;
  // 0x01FFFFFF mixes at 255 and lowers 0xFF to 0xFE. With mask and opacity together the weights
  // multiply: opacity brings blue to 0x80, then the mask halves it to 0x40.
  const Case cases[] = {
      {"opaque copy keeps the fourth byte", 1, 0xAA102030, 0, 0x11FFFFFF, 0, 0xAA102030},
      {"opacity 1 is weight 0: whole copy", 1, 0xAA102030, 0, 0x11FFFFFF, 1, 0xAA102030},
      {"opacity 128, white over black", 1, 0x00FFFFFF, 0, 0x00000000, 128, 0x00808080},
      {"opacity 128, black over white", 1, 0x00000000, 0, 0x00FFFFFF, 128, 0x007E7E7E},
      {"opacity 256 leaves the target", 1, 0x00FFFFFF, 0, 0x11000000, 256, 0x11000000},
      {"opacity far above 256", 1, 0x00FFFFFF, 0, 0x11000000, 1 << 30, 0x11000000},
      {"negative opacity draws fully", 1, 0x00102030, 0, 0x11000000, -5, 0x00102030},
      {"grey mask halves over black", 2, 0x00FF8040, 0x00808080, 0, 0, 0x007F4020},
      {"white mask leaves the target", 2, 0x00FF8040, 0x00FFFFFF, 0x55123456, 0, 0x55123456},
      {"black mask copies whole", 2, 0xAAFF8040, 0, 0x55123456, 0, 0xAAFF8040},
      {"white mask with a fourth byte mixes at 255", 2, 0x00000000, 0x01FFFFFF, 0x00FF1000, 0,
       0x00FE0F00},
      {"per-channel mask", 2, 0x00FFFFFF, 0x00FF8000, 0, 0, 0x00007FFF},
      {"mask plus opacity", 2, 0x00FFFFFF, 0x00000080, 0, 128, 0x00808040},
      {"additive grey mask", 4, 0x00C08040, 0x00808080, 0x00808080, 0, 0x00FFFFC0},
      {"additive black mask copies", 4, 0x33C08040, 0, 0x00808080, 0, 0x33C08040},
      {"additive white mask keeps", 4, 0x00C08040, 0x00FFFFFF, 0x00808080, 0, 0x00808080},
      {"additive white with fourth byte adds", 4, 0x00C08040, 0x01FFFFFF, 0x00808080, 0,
       0x00FFFFC0},
      {"subtractive grey mask", 5, 0x00C08040, 0x00808080, 0x00808080, 0, 0x00410100},
      {"subtractive ignores the mask's fourth byte", 5, 0x00C08040, 0xFFFFFFFF, 0x00808080, 0,
       0x00808080},
  };
  for (const Case& c : cases) {
    Surface source, target;
    // Types other than 1 get a mask plane even when the mask word is 0, because a black mask is a
    // case of its own.
    SurfaceFill(source, 1, 1, {c.source}, c.type == 1 ? P{} : P{c.mask}, c.type);
    SurfaceFill(target, 1, 1, {c.target});
    SurfaceBlit(target, 0, 0, source, kAll, c.opacity);
    EXPECT_EQ(SurfacePixels(target)[0], c.want)
        << c.what << std::hex << " got " << SurfacePixels(target)[0];
  }
}

TEST(SurfaceBlit, KeyIsTheBottomLeftPixelWhateverItsFourthByte) {
  Surface source, target;
  // Bottom-left (first in memory) is 0x00010203.
  SurfaceFill(source, 2, 2, {0xFF010203, 0x00AAAAAA, 0x00010203, 0x00010204}, {}, kSurfaceKeyed);
  SurfaceFill(target, 2, 2, {7, 7, 7, 7});
  // Opacity 200 has no effect on a keyed source: the pixels that differ from the key are copied
  // whole. The result is false although two pixels change, so it does not tell whether anything
  // was drawn.
  EXPECT_FALSE(SurfaceBlit(target, 0, 0, source, kAll, 200));
  EXPECT_EQ(SurfacePixels(target), (P{7, 0x00AAAAAA, 7, 0x00010204}));
}

TEST(SurfaceBlit, AdditiveAndSubtractiveWithoutMaskApplyEverywhere) {
  Surface add, sub, target;
  SurfaceFill(add, 1, 1, {0x00C08040}, {}, kSurfaceAdditive);
  SurfaceFill(sub, 1, 1, {0x00C08040}, {}, kSurfaceSubtractive);
  SurfaceFill(target, 1, 1, {0x00808080});
  SurfaceBlit(target, 0, 0, add, kAll, 0);
  EXPECT_EQ(SurfacePixels(target)[0], 0x00FFFFC0u);
  // The target still holds 0x00FFFFC0 from the additive step. Subtracting takes away the inverse
  // of the source, clamped at 0: 0xFF - 0x3F = 0xC0, 0xFF - 0x7F = 0x80 and 0xC0 - 0xBF = 0x01.
  SurfaceBlit(target, 0, 0, sub, kAll, 0);
  EXPECT_EQ(SurfacePixels(target)[0], 0x00C08001u);
}

TEST(SurfaceBlit, MaskedWithoutMaskPlaneDrawsByOpacity) {
  Surface source, target;
  SurfaceFill(source, 1, 1, {0x00FFFFFF}, {}, kSurfaceMasked);
  SurfaceFill(target, 1, 1, {0});
  // With no mask plane to read, type 2 falls back to the plain opacity mix: 255 * 129 >> 8 = 0x80.
  SurfaceBlit(target, 0, 0, source, kAll, 128);
  EXPECT_EQ(SurfacePixels(target)[0], 0x00808080u);
}

TEST(SurfaceBlit, Clipping) {
  Surface source, target;
  SurfaceFill(source, 4, 1, {1, 2, 3, 4});
  struct Case {
    const char* what;
    int32_t x;
    SurfaceRect rect;
    P want;
    bool result;
  };
  // The target is 3 pixels wide. A source left of -1 names a column that does not exist, so it is
  // dropped and the drawing moves right by one: source columns 0 and 1 land on 1 and 2.
  const Case cases[] = {
      {"x -2 starts at column 2", -2, {0, 0, 4, 1}, {3, 4, 0}, true},
      {"wider than the target is cut", 1, {0, 0, 4, 1}, {0, 1, 2}, true},
      {"negative source left moves x", 0, {-1, 0, 2, 1}, {0, 1, 2}, true},
      {"right beyond the source is cut", 2, {3, 0, 9, 1}, {0, 0, 4}, true},
      {"x past the target", 5, {0, 0, 4, 1}, {0, 0, 0}, false},
      {"left beyond right", 0, {3, 0, 1, 1}, {0, 0, 0}, false},
  };
  for (const Case& c : cases) {
    Surface t;
    SurfaceFill(t, 3, 1, {0, 0, 0});
    EXPECT_EQ(SurfaceBlit(t, c.x, 0, source, c.rect, 0), c.result) << c.what;
    EXPECT_EQ(SurfacePixels(t), c.want) << c.what;
  }
  // Rows from the top: row 1 of a 1 x 3 source at y -1 lands on the top row.
  Surface tall;
  SurfaceFill(tall, 1, 3, {1, 2, 3});
  SurfaceFill(target, 1, 2, {0, 0});
  SurfaceBlit(target, 0, -1, tall, kAll, 0);
  EXPECT_EQ(SurfacePixels(target), (P{2, 3}));
}

TEST(SurfaceBlit, ClippedVariantMovesTheSource) {
  Surface source, target;
  SurfaceFill(source, 4, 1, {1, 2, 3, 4});
  SurfaceFill(target, 4, 1, {0, 0, 0, 0});
  // The clip is in target coordinates and must not shift the picture: target columns 1 and 2
  // receive source columns 1 and 2, not 0 and 1.
  SurfaceBlitClipped(target, 0, 0, source, {0, 0, 4, 1}, {1, 0, 3, 1}, 0);
  EXPECT_EQ(SurfacePixels(target), (P{0, 2, 3, 0}));
  // An unbounded clip is no clip, and does not overflow.
  SurfaceFill(target, 4, 1, {0, 0, 0, 0});
  SurfaceBlitClipped(target, -1, 0, source, {0, 0, 4, 1},
                     {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, 0);
  EXPECT_EQ(SurfacePixels(target), (P{2, 3, 4, 0}));
}

TEST(SurfaceBlit, EmptySurfacesDrawNothing) {
  Surface empty, target;
  SurfaceFill(target, 1, 1, {5});
  EXPECT_FALSE(SurfaceBlit(target, 0, 0, empty, kAll, 0));
  EXPECT_FALSE(SurfaceBlit(empty, 0, 0, target, kAll, 0));
  EXPECT_EQ(SurfacePixels(target)[0], 5u);
}

TEST(PixelMix, ShortcutsAndChannels) {
  EXPECT_EQ(PixelMix(0x11223344, 0x55667788, 0x00FFFFFF), 0x55667788u);
  EXPECT_EQ(PixelMix(0x11223344, 0x55667788, 0), 0x11223344u);
  // The mask weighs the second colour here, so green is 255 * 0x80 >> 8 = 0x7F. The 0xFF in the
  // mask's fourth byte leaves the result's fourth byte at 0.
  EXPECT_EQ(PixelMix(0x00000000, 0x00FFFFFF, 0xFF008000), 0x00007F00u);
}

TEST(SurfaceBlitThroughMask, MixesThroughTheThirdAndStaysInsideIt) {
  Surface source, target, third;
  SurfaceFill(source, 3, 1, {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF});
  SurfaceFill(target, 3, 1, {0x11000000, 0x11000000, 0x11000000});
  // The third surface is narrower than the target: the third column is not drawn.
  SurfaceFill(third, 2, 1, {0x00FFFFFF, 0x00808080});
  // White in the third surface lets the drawn pixel through whole, the reverse of a source's own
  // mask plane, where white keeps the target.
  EXPECT_FALSE(SurfaceBlitThroughMask(target, 0, 0, source, kAll, 0, third));
  EXPECT_EQ(SurfacePixels(target), (P{0x00FFFFFF, 0x007F7F7F, 0x11000000}));

  // A pixel the blit skips stays as it was, fourth byte included.
  Surface keyed;
  SurfaceFill(keyed, 2, 1, {0x00000001, 0x00FFFFFF}, {}, kSurfaceKeyed);
  SurfaceFill(target, 2, 1, {0x22000000, 0x22000000});
  SurfaceFill(third, 2, 1, {0x00808080, 0x00808080});
  // The first source pixel is the key itself, so its target pixel keeps 0x22, while the second is
  // mixed at 0x80 and takes 0 as its fourth byte.
  SurfaceBlitThroughMask(target, 0, 0, keyed, kAll, 0, third);
  EXPECT_EQ(SurfacePixels(target), (P{0x22000000, 0x007F7F7F}));

  // Types 4 and 5 draw nothing this way.
  Surface add;
  SurfaceFill(add, 1, 1, {0x00FFFFFF}, {0}, kSurfaceAdditive);
  SurfaceFill(target, 1, 1, {0});
  SurfaceBlitThroughMask(target, 0, 0, add, kAll, 0, third);
  EXPECT_EQ(SurfacePixels(target)[0], 0u);
}

TEST(SurfaceShadowBlit, DarkensInTheShapeOfTheSource) {
  struct Case {
    const char* what;
    int32_t type;
    uint32_t source, mask;
    int32_t level;
    uint32_t want;  // over a 0x11808080 target
  };
  // The level works like an opacity, with weight level - 1: 0x80 * 127 >> 8 = 0x3F. For a masked
  // source the mask byte is what remains of the target: 0x80 * 0x40 >> 8 = 0x20.
  const Case cases[] = {
      {"opaque, level 0: black", 1, 0x00FFFFFF, 0, 0, 0},
      {"opaque, level 128: halved", 1, 0x00FFFFFF, 0, 128, 0x003F3F3F},
      {"opaque, level 256: unchanged", 1, 0x00FFFFFF, 0, 256, 0x11808080},
      {"masked white: unchanged", 2, 0, 0x00FFFFFF, 0, 0x11808080},
      {"masked grey", 2, 0, 0x00804000, 0, 0x00402000},
      {"keyed non-key: black", 3, 0x00FFFFFF, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Surface source, target;
    // Keyed sources get a key pixel first in memory (bottom-left): the second row.
    if (c.type == kSurfaceKeyed) {
      SurfaceFill(source, 1, 2, {c.source, 0x00000005}, {}, c.type);
    } else {
      SurfaceFill(source, 1, 1, {c.source}, c.type == 2 ? P{c.mask} : P{}, c.type);
    }
    SurfaceFill(target, 1, 1, {0x11808080});
    SurfaceShadowBlit(target, 0, 0, source, kAll, c.level);
    EXPECT_EQ(SurfacePixels(target)[0], c.want)
        << c.what << std::hex << " got " << SurfacePixels(target)[0];
  }
}

}  // namespace
}  // namespace tarn
