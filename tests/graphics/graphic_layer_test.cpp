/*
 * Checks the ordered list of layers, the sprite slots inside a layer and the rectangle in which a
 * manager gathers what must be redrawn. Every test builds its own manager, so no layer or
 * rectangle carries over from one test to the next. Layers are made through the manager, sprites
 * are handed to a layer by unique pointer, and raw pointers taken beforehand identify them
 * afterwards. Small helpers turn the list and the slots into vectors, so that order, duplicates
 * and holes can be compared in one expression.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layer_transform.h"
#include "graphics/sprite_array.h"

namespace tarn {
namespace {

// Walks the list once by next and once by prev, inserting at the front on the way back so that
// both vectors read in the same direction. A layer linked in one direction only makes them differ,
// so each use checks the links as well as the numbers.
std::vector<int32_t> Numbers(const GraphicLayerManager& manager) {
  std::vector<int32_t> out;
  for (const GraphicLayer* l = manager.first; l != nullptr; l = l->next) out.push_back(l->number);
  std::vector<int32_t> back;
  for (const GraphicLayer* l = manager.last; l != nullptr; l = l->prev)
    back.insert(back.begin(), l->number);
  EXPECT_EQ(out, back) << "links disagree";
  return out;
}

bool RectEq(const SurfaceRect& a, const SurfaceRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::unique_ptr<Sprite> Tagged(int32_t tag, int32_t id = 0) {
  auto s = std::make_unique<Sprite>();
  s->tag = tag;
  s->id = id;
  return s;
}

// An empty slot becomes -1, which no sprite in these tests has as its id, so holes show up in the
// expected vectors.
std::vector<int32_t> Ids(const GraphicLayer& layer) {
  std::vector<int32_t> out;
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    out.push_back(layer.sprites[i] != nullptr ? layer.sprites[i]->id : -1);
  }
  return out;
}

TEST(GraphicLayerManager, KeepsLayersSortedAndStable) {
  GraphicLayerManager manager;
  GraphicLayer* five = GraphicLayerCreate(manager, 5);
  GraphicLayerCreate(manager, 3);
  GraphicLayerCreate(manager, 7);
  GraphicLayer* second = GraphicLayerCreate(manager, 5);
  GraphicLayerCreate(manager, kLayerNumberLowest);
  GraphicLayerCreate(manager, kTransitionLayer);
  EXPECT_EQ(Numbers(manager),
            (std::vector<int32_t>{kLayerNumberLowest, 3, 5, 5, 7, kTransitionLayer}));
  // Equal numbers keep their order of creation: the second 5 goes behind the first, and a search
  // by number finds the first.
  EXPECT_EQ(five->next, second);
  EXPECT_EQ(GraphicLayerFind(manager, 5), five);
  EXPECT_EQ(GraphicLayerFind(manager, 6), nullptr);

  EXPECT_TRUE(GraphicLayerDelete(manager, 5));
  EXPECT_EQ(GraphicLayerFind(manager, 5), second);
  // These two layers are the ends of the list, so removing them must move first and last.
  EXPECT_TRUE(GraphicLayerDelete(manager, kLayerNumberLowest));
  EXPECT_TRUE(GraphicLayerDelete(manager, kTransitionLayer));
  // Deleting a number that no layer has still returns true.
  EXPECT_TRUE(GraphicLayerDelete(manager, 42));
  EXPECT_EQ(Numbers(manager), (std::vector<int32_t>{3, 5, 7}));
  EXPECT_EQ(second->manager, &manager);
}

TEST(GraphicLayerManager, NewLayerDefaults) {
  GraphicLayerManager manager;
  const GraphicLayer& l = *GraphicLayerCreate(manager, 1);
  EXPECT_EQ(l.visible, 0);
  EXPECT_EQ(l.textColour, 0xFFFFFFu);
  EXPECT_EQ(l.shadowColour, 0xFFFFFFFFu);
  EXPECT_EQ(l.outlineColour, 0xFFFFFFFFu);
  EXPECT_EQ(l.scaled, 0);
  // The scale is 0.0, but scaled is 0 as well, so the layer counts as untransformed and not as
  // shrunk to nothing.
  EXPECT_EQ(l.scaleX, 0.0);
  EXPECT_FALSE(GraphicLayerTransformed(l));
}

TEST(DirtyRect, GrowsByMerging) {
  struct Step {
    SurfaceRect added;
    SurfaceRect want;
  };
  // An empty dirty rectangle takes what it is given, even an empty one; after that an empty
  // rectangle changes nothing and others merge.
  const std::vector<Step> steps{
      {{5, 5, 5, 9}, {5, 5, 5, 9}},
      {{10, 10, 20, 20}, {10, 10, 20, 20}},
      {{30, 0, 30, 50}, {10, 10, 20, 20}},
      {{-4, 15, 12, 40}, {-4, 10, 20, 40}},
      {kDirtyRectWindow, {-4, 0, 9999, 9999}},
  };
  // One manager serves all the steps, so their order matters. The fourth merges {10, 10, 20, 20}
  // with {-4, 15, 12, 40} by taking the smaller left and top and the larger right and bottom: {-4,
  // 10, 20, 40}.
  GraphicLayerManager manager;
  for (const Step& s : steps) {
    DirtyRectAdd(manager, s.added.left, s.added.top, s.added.right, s.added.bottom);
    EXPECT_TRUE(RectEq(manager.dirtyRect, s.want))
        << manager.dirtyRect.left << "," << manager.dirtyRect.top << "," << manager.dirtyRect.right
        << "," << manager.dirtyRect.bottom;
  }
}

TEST(GraphicLayerInvalidate, UntransformedDirtiesWindowTransformedOnlyItsPicture) {
  GraphicLayerManager manager;
  GraphicLayer& layer = *GraphicLayerCreate(manager, 1);
  ASSERT_TRUE(SurfaceCreate(layer.image, 40, 20, 32));
  layer.visible = 1;
  GraphicLayerMove(layer, 100, 50);
  EXPECT_TRUE(RectEq(manager.dirtyRect, kDirtyRectWindow));

  layer.angle = 500;
  layer.rotateCentreX = 20;
  layer.rotateCentreY = 10;
  const SurfaceRect before = GraphicLayerDrawnRect(layer);
  // Emptied first, since the window rectangle left by the first move would hide whatever the
  // second one adds.
  manager.dirtyRect = {};
  GraphicLayerMove(layer, 130, 60);
  const SurfaceRect after = GraphicLayerDrawnRect(layer);
  EXPECT_EQ(before.right - before.left, 45);  // trunc(sqrt(40^2 + 20^2) + 1)
  // Both places must be redrawn: the old one to uncover what lies beneath, the new one to show the
  // picture.
  const SurfaceRect want{std::min(before.left, after.left), std::min(before.top, after.top),
                         std::max(before.right, after.right),
                         std::max(before.bottom, after.bottom)};
  EXPECT_TRUE(RectEq(manager.dirtyRect, want));

  // Hiding invalidates too, and so do the visible sprites with a picture.
  auto sprite = std::make_unique<Sprite>();
  sprite->surface = &layer.image;
  sprite->visible = 1;
  sprite->x = -200;
  sprite->width = 5;
  sprite->height = 5;
  Sprite* raw = sprite.get();
  ASSERT_TRUE(SpriteAdd(layer, sprite));
  manager.dirtyRect = {};
  GraphicLayerVisibleSet(layer, 0);
  // The sprite's x counts from the layer: 130 - 200 = -70 on the left, and a width of 5 puts its
  // right edge at -65.
  EXPECT_EQ(manager.dirtyRect.left, -70);
  EXPECT_EQ(manager.dirtyRect.right, std::max(after.right, -65));
  EXPECT_TRUE(SpriteContains(layer, raw));
}

TEST(SpriteArray, AddFillsHolesRemoveKeepsOrder) {
  GraphicLayerManager manager;
  GraphicLayer& layer = *GraphicLayerCreate(manager, 1);
  std::vector<Sprite*> raw;
  for (int32_t i = 0; i < 5; ++i) {
    auto s = Tagged(i == 2 ? 2 : i % 2, i);
    // Taken before SpriteAdd, which moves the sprite into the layer and leaves s null.
    raw.push_back(s.get());
    ASSERT_TRUE(SpriteAdd(layer, s));
    EXPECT_EQ(s, nullptr);
  }
  // Tags 0, 1, 2, 1, 0: only the tag-2 sprite goes, its slot stays empty.
  SpritesDeleteFrom(manager, 2);
  EXPECT_EQ(Ids(layer), (std::vector<int32_t>{0, 1, -1, 3, 4}));
  auto late = Tagged(0, 9);
  ASSERT_TRUE(SpriteAdd(layer, late));
  EXPECT_EQ(Ids(layer), (std::vector<int32_t>{0, 1, 9, 3, 4}));

  // Unlike the deletion by tag, this closes the gap: the sprites behind slot 1 each move down one
  // place.
  SpriteRemove(layer, raw[1]);
  EXPECT_EQ(Ids(layer), (std::vector<int32_t>{0, 9, 3, 4}));
  // Removing a sprite that is not there only compacts.
  Sprite stranger;
  SpriteRemove(layer, &stranger);
  EXPECT_EQ(layer.spriteCount, 4);

  std::unique_ptr<Sprite> back = SpriteDetach(layer, raw[3]);
  EXPECT_EQ(back.get(), raw[3]);
  // back still owns the sprite, so the pointer is valid here, but the layer no longer holds it and
  // gives null.
  EXPECT_EQ(SpriteDetach(layer, raw[3]), nullptr);
  EXPECT_EQ(Ids(layer), (std::vector<int32_t>{0, 9, 4}));

  SpritesClear(layer);
  EXPECT_EQ(layer.spriteCount, 0);
}

// A full layer refuses a sprite with the box and leaves it to its creator.
TEST(SpriteArray, FullLayerRefuses) {
  GraphicLayerManager manager;
  GraphicLayer& layer = *GraphicLayerCreate(manager, 12);
  for (int32_t i = 0; i < kGraphicLayerSpriteLimit; ++i) {
    auto s = Tagged(0, i);
    ASSERT_TRUE(SpriteAdd(layer, s));
  }
  auto extra = Tagged(0, 1000);
  // The text of the box arrives on stderr in this test, so capturing must start before the refused
  // call.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(SpriteAdd(layer, extra));
  const std::string box = testing::internal::GetCapturedStderr();
  EXPECT_NE(box.find("Sprite Error"), std::string::npos);
  EXPECT_NE(box.find("GraphicLayerNumber[12]"), std::string::npos);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra->layer, nullptr);
  EXPECT_EQ(layer.spriteCount, kGraphicLayerSpriteLimit);

  // An empty slot takes it.
  SpriteRemove(layer, layer.sprites[500].get());
  EXPECT_TRUE(SpriteAdd(layer, extra));
  EXPECT_EQ(layer.sprites[999]->id, 1000);
}

TEST(GraphicLayerDelete, SpritesShowingTheLayerLoseTheirPicture) {
  GraphicLayerManager manager;
  GraphicLayer& shown = *GraphicLayerCreate(manager, 3);
  GraphicLayer& holder = *GraphicLayerCreate(manager, 4);
  auto s = std::make_unique<Sprite>();
  s->kind = kSpriteLayerPicture;
  // The sprite in holder borrows an image that belongs to shown. Deleting shown must also clear
  // such pointers in other layers, or the sprite would keep one to a picture that is gone.
  s->surface = &shown.image;
  Sprite* raw = s.get();
  ASSERT_TRUE(SpriteAdd(holder, s));
  GraphicLayerDelete(manager, 3);
  EXPECT_EQ(raw->surface, nullptr);
  EXPECT_TRUE(SpriteContains(holder, raw));
}

}  // namespace
}  // namespace tarn
