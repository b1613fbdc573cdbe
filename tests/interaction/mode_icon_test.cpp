// Mode icons follow the modes and forget sprites their layer lost.

#include "interaction/mode_icon.h"

#include <gtest/gtest.h>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "support/area_kit.h"

namespace tarn {
namespace {

// Drives the mode icons over a kit of real layers: a test defines an icon for a slot, shows it
// directly or by reporting the modes, and then compares the slot's state with the sprites and
// pixels of the display layer. The slots are process-wide, since defining one needs no context, so
// the teardown takes each icon off the screen and blanks its definition while the kit still
// exists.
class ModeIconTest : public testing::Test {
 protected:
  void TearDown() override {
    for (int slot = 0; slot < kModeIconCount; ++slot) {
      ModeIconRemove(*kit.context, slot);
      ModeIconDefine(slot, 0, 0, 0, 0, 0);
    }
  }
  AreaKit kit;
};

TEST_F(ModeIconTest, IconsFollowTheModesAndOnlyDefinedOnesShow) {
  ModeIconDefine(kModeIconSkip, kAreaKitDisplayLayer, 300, 10, kAreaKitSourceLayer, 1);
  ModeIconsUpdate(*kit.context, 1, 1, 1);  // auto and read-skip icons are undefined
  EXPECT_FALSE(ModeIconShown(*kit.context, kModeIconAutoMode));
  ASSERT_TRUE(ModeIconShown(*kit.context, kModeIconSkip));
  // The icon's corner is at (300, 10), so this pixel lies 5 in and 5 down from it.
  EXPECT_EQ(kit.PixelAt(305, 15), kAreaKitGreen);
  Sprite* shown = ModeIcons()[kModeIconSkip].sprite;
  ModeIconsUpdate(*kit.context, 1, 1, 1);
  EXPECT_EQ(ModeIcons()[kModeIconSkip].sprite, shown);  // not shown twice
  ModeIconsUpdate(*kit.context, 0, 0, 0);
  EXPECT_FALSE(ModeIconShown(*kit.context, kModeIconSkip));
  EXPECT_NE(kit.PixelAt(305, 15), kAreaKitGreen);
  EXPECT_EQ(kit.display->spriteCount, 0);
}

TEST_F(ModeIconTest, AnIconWhoseSpriteOrLayerWentIsShownAfresh) {
  ModeIconDefine(kModeIconAlready, kAreaKitDisplayLayer, 0, 0, kAreaKitSourceLayer, 2);
  ModeIconShow(*kit.context, kModeIconAlready);
  ASSERT_TRUE(AlreadyIconShownCheck(*kit.context));
  {
    RecursiveLockGuard guard(RenderLockGet());
    // Clears the layer without telling the icon slot, which must notice by itself that its sprite
    // has gone.
    SpritesClear(*kit.display);
  }
  EXPECT_FALSE(AlreadyIconShownCheck(*kit.context));
  ModeIconShow(*kit.context, kModeIconAlready);
  EXPECT_TRUE(AlreadyIconShownCheck(*kit.context));
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayerDelete(*kit.window.layer_manager, kAreaKitDisplayLayer);
    kit.display = nullptr;
  }
  EXPECT_FALSE(AlreadyIconShownCheck(*kit.context));
  ModeIconShow(*kit.context, kModeIconAlready);  // no display layer: nothing
  EXPECT_FALSE(AlreadyIconShownCheck(*kit.context));
}

}  // namespace
}  // namespace tarn
