#include <gtest/gtest.h>

#include <string>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "interaction/history.h"
#include "interaction/history_viewer.h"
#include "shell/system_environment.h"
#include "support/area_kit.h"

namespace tarn {
namespace {

constexpr int32_t kTextLayer = 10;

class HistoryViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.default_text_window_group_count = 1;
    environment.default_text_window_group[0] = kTextLayer;
    RecursiveLockGuard guard(RenderLockGet());
    text = GraphicLayerCreate(*kit.context->layer_manager, kTextLayer);
    text->textArea = {10, 5, 586, 78};
    text->visible = 1;
    kit.context->text_window_layer = text;
    kit.context->text_window_layer_number = kTextLayer;
    // What the window shows before the viewer: one glyph.
    auto glyph = std::make_unique<Sprite>();
    TextSpriteCharSet(*glyph, "X", 10, 5, 0, 0xFFFFFF, -1, -1, -1);
    glyph->visible = 1;
    SpriteAdd(*text, glyph);
    Page("A");
    Page("B");
  }

  void Page(const char* character) {
    HistoryRing& ring = kit.context->history;
    HistoryCharRecord record;
    record.layer = kTextLayer;
    record.kind = kSpriteRenderedText;
    record.character = {character[0], '\0'};
    ring.entries[size_t(ring.end)].records = {record};
    ++ring.end;
  }

  // The characters of the layer's glyphs, in sprite order.
  std::string Shown() {
    RecursiveLockGuard guard(RenderLockGet());
    std::string shown;
    for (int32_t i = 0; i < text->spriteCount; ++i) {
      const Sprite* sprite = text->sprites[size_t(i)].get();
      if (sprite != nullptr && sprite->kind == kSpriteRenderedText) shown += sprite->character[0];
    }
    return shown;
  }

  AreaKit kit;
  GraphicLayer* text = nullptr;
};

TEST_F(HistoryViewerTest, PagesBackFromTheNewestAndGivesTheWindowBack) {
  // The right click that closes the viewer is the viewer's, not the popup menu's.
  SystemEnvironmentGet().popup_menu_without_history_mode = 1;
  kit.Start([&] { HistoryModeRun(*kit.context); });
  ASSERT_TRUE(kit.WaiterRegistered());
  EXPECT_TRUE(kit.PumpUntil([&] { return Shown() == "B"; }, 5000)) << Shown();
  kit.Key("Left");
  EXPECT_TRUE(kit.PumpUntil([&] { return Shown() == "A"; }, 5000)) << Shown();
  // Input between two waits of the viewer is nobody's: the next wait is awaited first.
  ASSERT_TRUE(kit.WaiterRegistered());
  kit.Click(100, 100, 3);
  ASSERT_TRUE(kit.Finish());
  EXPECT_EQ(Shown(), "X");
  EXPECT_EQ(text->visible, 1);
  EXPECT_EQ(HistoryPageCount(*kit.context), 2);
}

TEST(HistoryIconTest, PlacementsFollowThePageRectangle) {
  HistoryPage page;
  page.rect = {0, 0, 200, 100};
  page.first_line_right = 150;
  page.last_right = 80;
  Sprite icon;
  icon.width = 10;
  icon.height = 20;
  struct Case {
    int32_t type, x, y;
  };
  // margin 30: middle = (100 - 30 - 0) / 2 - 10 = 25, low = 100 - 20 - 30 = 50
  const Case cases[] = {{0, 0, 0},    {1, 0, 25},   {2, 0, 73},    {3, 200, 0},
                        {4, 200, 25}, {5, 200, 50}, {6, 150, 0},   {7, 80, 50},
                        {8, -10, 0},  {9, -10, 25}, {10, -10, 50}, {12, 0, 0}};
  for (const Case& c : cases) {
    HistorySoundIconPlace(icon, page, c.type, 3, 4, 30);
    EXPECT_EQ(icon.x, c.x + 3) << c.type;
    EXPECT_EQ(icon.y, c.y + 4) << c.type;
  }
}

}  // namespace
}  // namespace tarn
