#include <gtest/gtest.h>

#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "support/animation_patterns.h"

namespace tarn {
namespace {

SpriteFrame Show(int32_t x, int32_t duration, int32_t newPlayMode = 0) {
  return {x, 0, 8, 8, duration, newPlayMode, 0, kFrameShow};
}
SpriteFrame Jump(int32_t target) {
  return {target, 0, 0, 0, 0, 0, 0, kFrameJump};
}
SpriteFrame Switch(int32_t pattern) {
  return {pattern, 0, 0, 0, 0, 0, 0, kFramePatternSwitch};
}

struct Animated {
  Surface surface;
  Sprite sprite;
  Animated(const std::vector<std::vector<SpriteFrame>>& patterns, int32_t mode) {
    PatternsSet(surface, patterns);
    EXPECT_TRUE(SpriteGraphicBind(sprite, &surface, 0, 0, 0, mode, 1));
  }
  // The frame shown, by its source left edge.
  int32_t Shown() const { return sprite.source.left; }
};

const std::vector<SpriteFrame> kFourOf100{Show(0, 100), Show(10, 100), Show(20, 100),
                                          Show(30, 100)};

TEST(SpriteAnimation, OneRecordStaysWhateverTheMode) {
  for (int32_t mode : {0, 2, 3, 4, 5, 102, 105}) {
    Animated a({{Show(40, 100)}}, mode);
    EXPECT_EQ(a.sprite.frameTimeLeft, kSpriteFrameForever) << mode;
    EXPECT_FALSE(SpriteAnimationTick(a.sprite, 1000000)) << mode;
    EXPECT_EQ(a.sprite.frameTimeLeft, kSpriteFrameForever) << mode;
    EXPECT_EQ(a.Shown(), 40) << mode;
  }
}

// Frames shown after each 100 ms tick.
TEST(SpriteAnimation, PlayModesOverTime) {
  struct Case {
    int32_t mode;
    int32_t first;
    std::vector<int32_t> shown;
  };
  const Case cases[] = {
      {2, 0, {10, 20, 30, 0, 10}},    {6, 0, {10, 20, 30, 0, 10}},
      {3, 0, {30, 20, 10, 0, 30}},  // restart keeps index 0 in loop modes
      {4, 0, {10, 20, 30, 30, 30}},   {5, 30, {20, 10, 0, 0, 0}},
      {104, 0, {10, 20, 30, 30, 30}}, {0, 0, {0, 0, 0, 0, 0}},
      {1, 0, {0, 0, 0, 0, 0}},        {50, 0, {0, 0, 0, 0, 0}},  // an unknown mode stays
  };
  for (const Case& c : cases) {
    Animated a({kFourOf100}, c.mode);
    EXPECT_EQ(a.Shown(), c.first) << c.mode;
    std::vector<int32_t> shown;
    for (size_t i = 0; i < c.shown.size(); ++i) {
      SpriteAnimationTick(a.sprite, 100);
      shown.push_back(a.Shown());
    }
    EXPECT_EQ(shown, c.shown) << c.mode;
  }
}

TEST(SpriteAnimation, OnceModesEndForever) {
  Animated forward({kFourOf100}, 4);
  for (int i = 0; i < 4; ++i) SpriteAnimationTick(forward.sprite, 100);
  EXPECT_EQ(forward.sprite.frameIndex, 3);
  EXPECT_EQ(forward.sprite.frameTimeLeft, kSpriteFrameForever);
  // A frame that stays is never counted down.
  EXPECT_FALSE(SpriteAnimationTick(forward.sprite, 0x7FFFFFFE));
  EXPECT_FALSE(SpriteAnimationTick(forward.sprite, 0xFFFFFFFF));
  EXPECT_EQ(forward.sprite.frameTimeLeft, kSpriteFrameForever);

  Animated backward({kFourOf100}, 5);
  for (int i = 0; i < 4; ++i) SpriteAnimationTick(backward.sprite, 100);
  EXPECT_EQ(backward.sprite.frameIndex, 0);
  EXPECT_EQ(backward.sprite.frameTimeLeft, kSpriteFrameForever);
}

// 16 ms frames with 16 ms left and a 50 ms tick: plain modes move one frame and show it in
// full, accumulating modes keep to real time.
TEST(SpriteAnimation, LateTickCatchUp) {
  const std::vector<SpriteFrame> frames{Show(0, 16), Show(10, 16), Show(20, 16), Show(30, 16),
                                        Show(40, 16)};
  Animated plain({frames}, 2);
  EXPECT_TRUE(SpriteAnimationTick(plain.sprite, 50));
  EXPECT_EQ(plain.sprite.frameIndex, 1);
  EXPECT_EQ(plain.sprite.frameTimeLeft, 16);

  Animated real({frames}, 102);
  EXPECT_TRUE(SpriteAnimationTick(real.sprite, 50));
  EXPECT_EQ(real.sprite.frameIndex, 3);
  EXPECT_EQ(real.sprite.frameTimeLeft, 14);

  // Frames not yet due only lose time.
  EXPECT_FALSE(SpriteAnimationTick(real.sprite, 10));
  EXPECT_EQ(real.sprite.frameTimeLeft, 4);
}

TEST(SpriteAnimation, RecordsChangeModeJumpAndSwitch) {
  // A new play mode inside a loop turns the sprite into a once-forward one from there on.
  Animated once({{Show(0, 100), Show(10, 100, 4), Show(20, 100)}}, 2);
  for (int i = 0; i < 5; ++i) SpriteAnimationTick(once.sprite, 100);
  EXPECT_EQ(once.sprite.playMode, 4);
  EXPECT_EQ(once.Shown(), 20);

  // A jump as frame 0 shows its target at bind time.
  Animated jump({{Jump(2), Show(10, 100), Show(20, 100)}}, 2);
  EXPECT_EQ(jump.sprite.frameIndex, 2);
  EXPECT_EQ(jump.Shown(), 20);

  // A switch replaces the frames by another pattern and goes on at its frame 0.
  Animated sw({{Show(0, 100), Switch(1)}, {Show(50, 30), Show(60, 30)}}, 2);
  SpriteAnimationTick(sw.sprite, 100);
  EXPECT_EQ(sw.sprite.pattern, 1);
  EXPECT_EQ(sw.sprite.frameCount(), 2);
  EXPECT_EQ(sw.Shown(), 50);
  EXPECT_EQ(sw.sprite.frameTimeLeft, 30);

  // A switch to a pattern that does not exist leaves the last frame shown, no longer moving.
  Animated missing({{Show(0, 100), Switch(9)}}, 2);
  SpriteAnimationTick(missing.sprite, 100);
  EXPECT_EQ(missing.sprite.frameCount(), 0);
  EXPECT_EQ(missing.Shown(), 0);
  EXPECT_FALSE(SpriteAnimationTick(missing.sprite, 100));
}

// Broken frame lists end the animation on the frame reached instead of reading past the list or
// spinning for ever.
TEST(SpriteAnimation, BrokenFrameListsStop) {
  struct Case {
    const char* what;
    std::vector<std::vector<SpriteFrame>> patterns;
  };
  const Case cases[] = {
      {"jump past the end", {{Show(0, 100), Jump(7)}}},
      {"negative jump", {{Show(0, 100), Jump(-1)}}},
      {"jumps in a cycle", {{Show(0, 100), Jump(2), Jump(1)}}},
      {"every duration zero", {{Show(0, 0), Show(10, 0), Show(20, 0)}}},
      {"switch to itself", {{Show(0, 100), Switch(1)}, {Switch(1)}}},
  };
  for (const Case& c : cases) {
    for (int32_t mode : {2, 3, 102}) {
      Animated a(c.patterns, mode);
      for (int i = 0; i < 3; ++i) SpriteAnimationTick(a.sprite, 100);
      const Sprite& s = a.sprite;
      EXPECT_TRUE(s.frames.empty() || (s.frameIndex >= 0 && s.frameIndex < s.frameCount()))
          << c.what;
      EXPECT_EQ(s.frameTimeLeft, kSpriteFrameForever) << c.what << " mode " << mode;
    }
  }
}

TEST(SpriteAnimation, TickSkipsHiddenHeldAndStillSprites) {
  GraphicLayerManager manager;
  GraphicLayer* layer = GraphicLayerCreate(manager, 1);
  layer->x = 5;
  Animated a({kFourOf100}, 2);
  a.sprite.layer = layer;

  a.sprite.visible = 0;
  EXPECT_FALSE(SpriteAnimationTick(a.sprite, 250));
  a.sprite.visible = 1;
  a.sprite.animationHold = 1;
  EXPECT_FALSE(SpriteAnimationTick(a.sprite, 250));
  a.sprite.animationHold = 0;
  EXPECT_EQ(a.sprite.frameIndex, 0);
  EXPECT_EQ(a.sprite.frameTimeLeft, 100);

  // A frame change dirties the sprite's rectangle on screen.
  manager.dirtyRect = {};
  EXPECT_TRUE(SpriteAnimationTick(a.sprite, 100));
  EXPECT_EQ(manager.dirtyRect.left, 5);
  EXPECT_EQ(manager.dirtyRect.right, 13);
  a.sprite.layer = nullptr;
}

TEST(SpriteBind, RefusesMissingPatternAndKeepsTheSprite) {
  Animated a({kFourOf100}, 2);
  const Sprite& s = a.sprite;
  EXPECT_FALSE(SpriteGraphicBind(a.sprite, &a.surface, 1, 9, 9, 4, 0));
  EXPECT_FALSE(SpriteGraphicBind(a.sprite, nullptr, 0, 9, 9, 4, 0));
  EXPECT_FALSE(SpriteGraphicBind(a.sprite, &a.surface, -1, 9, 9, 4, 0));
  EXPECT_EQ(s.x, 0);
  EXPECT_EQ(s.playMode, 2);
  EXPECT_EQ(s.frameCount(), 4);

  // An explicit list is the sprite's own copy.
  std::vector<SpriteFrame> list{Show(70, 100), Show(80, 100)};
  EXPECT_TRUE(SpriteFramesBind(a.sprite, &a.surface, 1, 2, 4, 1, list.data(), 2));
  list[0].x = 0;
  EXPECT_EQ(s.pattern, -1);
  EXPECT_EQ(a.Shown(), 70);
  EXPECT_TRUE(SpriteFramesBind(a.sprite, nullptr, 1, 2, 4, 1, list.data(), 2));
  EXPECT_EQ(s.frameCount(), 0);
}

// Copying an owning sprite gives the copy its own picture, so both can be freed.
TEST(SpriteCopy, OwnedPictureIsCopiedDeeply) {
  Sprite copy;
  {
    Sprite thumbnail;
    thumbnail.kind = kSpriteOwnedPicture;
    thumbnail.ownedSurface = std::make_unique<Surface>();
    ASSERT_TRUE(SurfaceCreate(*thumbnail.ownedSurface, 3, 2, 32));
    ASSERT_TRUE(SurfaceMaskCreate(*thumbnail.ownedSurface));
    thumbnail.ownedSurface->type = kSurfaceMasked;
    thumbnail.ownedSurface->colourPixels[4] = 0x123456;
    thumbnail.ownedSurface->maskPixels[5] = 0x808080;
    thumbnail.surface = thumbnail.ownedSurface.get();
    thumbnail.frames = kFourOf100;
    thumbnail.text = "abc";
    ASSERT_TRUE(SpriteCopy(copy, thumbnail));
    EXPECT_NE(copy.surface, thumbnail.surface);
    SpriteRelease(thumbnail);
    EXPECT_EQ(thumbnail.surface, nullptr);
  }
  ASSERT_NE(copy.surface, nullptr);
  EXPECT_EQ(copy.surface, copy.ownedSurface.get());
  EXPECT_EQ(copy.surface->type, kSurfaceMasked);
  EXPECT_EQ(copy.surface->colourPixels[4], 0x123456u);
  EXPECT_EQ(copy.surface->maskPixels[5], 0x808080u);
  EXPECT_EQ(copy.frameCount(), 4);
  EXPECT_EQ(copy.text, "abc");

  // Sprites that show someone else's picture share it.
  Surface shared;
  Sprite picture;
  picture.surface = &shared;
  Sprite second;
  ASSERT_TRUE(SpriteCopy(second, picture));
  EXPECT_EQ(second.surface, &shared);
}

}  // namespace
}  // namespace tarn
