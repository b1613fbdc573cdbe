#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "interaction/history.h"
#include "interaction/history_viewer.h"
#include "interaction/input_area.h"
#include "platform/audio_mixer.h"
#include "shell/system_environment.h"
#include "sound/disk_audio_capture.h"
#include "sound/sound_lock.h"
#include "sound/sound_object.h"
#include "sound/sound_system.h"
#include "support/area_kit.h"
#include "support/temp_game_folder.h"
#include "support/wave_image_builder.h"

namespace tarn {
namespace {

constexpr int32_t kTextLayer = 10;

class HistoryViewerTest : public testing::Test {
 protected:
  void SetUp() override {
    SystemEnvironment& environment = SystemEnvironmentGet();
    environment.default_text_window_group_count = 1;
    environment.default_text_window_group[0] = kTextLayer;
    // The right click that closes the viewer is the viewer's, not the popup menu's.
    environment.popup_menu_without_history_mode = 1;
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
  // A test that failed midway ends the viewer before the kit goes.
  void TearDown() override {
    SystemEnvironmentGet().quit_request = 1;
    kit.Finish();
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

// A click on a page with voices replays its list as one new sound, numbered after the last.
TEST_F(HistoryViewerTest, AClickOnAVoicedPageReplaysItsVoices) {
  TempGameFolder folder;
  // A quarter of a second each, at two levels: the output shows which plays when.
  folder.Write("v1.wav", WaveImageBuild({}, WavePcmConstant(44100 / 4, 2, 8000)));
  folder.Write("v2.wav", WaveImageBuild({}, WavePcmConstant(44100 / 4, 2, 3000)));
  AudioMixerClose();
  DiskAudioCapture capture(false);
  ASSERT_TRUE(SoundSystemStart(kSoundModeDirectSound));
  capture.Sync();
  SoundManager& manager = kit.context->sound_manager;
  {
    SoundLockGuard guard(SoundLock());
    ASSERT_NE(manager.SoundCreate(7), nullptr);
  }
  kit.context->history.entries[1].voice_text = "v1.wav\tv2.wav";
  const auto replaying = [&] {
    SoundLockGuard guard(SoundLock());
    const SoundObject* sound = manager.SoundFind(8);
    return sound != nullptr && sound->playing == 1;
  };
  kit.Start([&] { HistoryModeRun(*kit.context); });
  ASSERT_TRUE(kit.WaiterRegistered());
  ASSERT_TRUE(kit.PumpUntil([&] { return Shown() == "B"; }, 5000)) << Shown();
  const uint64_t clicked = capture.At([] {});
  kit.Click(100, 40);
  EXPECT_TRUE(kit.PumpUntil(replaying, 5000));
  // Heard one after the other, in the page's order.
  const std::vector<int16_t> output = capture.Output(clicked + 2 * 44100);
  const auto first = std::find(output.begin() + clicked * 2, output.end(), 8000);
  EXPECT_NE(first, output.end()) << "the first voice was not heard alone";
  EXPECT_NE(std::find(first, output.end(), 3000), output.end()) << "no second voice after it";
  ASSERT_TRUE(kit.WaiterRegistered());
  kit.Click(100, 100, 3);
  ASSERT_TRUE(kit.Finish());
  {
    SoundLockGuard guard(SoundLock());
    // The replay goes with the viewer; the game's own sound stays.
    EXPECT_EQ(manager.SoundFind(8), nullptr);
    EXPECT_NE(manager.SoundFind(7), nullptr);
    manager.Clear();
  }
  DirectSoundStop();
  SoundSystemStart(kSoundModePlaySound);
  // The capture closes the mixer as it goes: SDL's audio thread must not outlive the kit's
  // video shut-down.
}

constexpr int32_t kHistoryLayer = 12;

// Ten pages of two lines each, 'A' + p over 'a' + p, listed in a history window a little more
// than three pages high, with a vertical scroll bar from y 100 to 300 whose thumb is 20 high.
class HistoryWindowTest : public HistoryViewerTest {
 protected:
  void SetUp() override {
    HistoryViewerTest::SetUp();
    HistoryClear(*kit.context);
    Sprite probe;
    TextSpriteCharSet(probe, "A", 0, 0, 0, 0xFFFFFF, -1, -1, -1);
    glyph = probe.height;
    page_height = 2 * glyph + SystemEnvironmentGet().history_rows_margin;
    HistoryRing& ring = kit.context->history;
    for (int32_t p = 0; p < 10; ++p) {
      HistoryCharRecord upper, feed, lower;
      upper.layer = feed.layer = lower.layer = kTextLayer;
      upper.kind = lower.kind = kSpriteRenderedText;
      feed.kind = kSpriteLineFeed;
      upper.character = {char('A' + p), '\0'};
      lower.character = {char('a' + p), '\0'};
      lower.y = feed.y = glyph;
      ring.entries[size_t(p)].records = {upper, feed, lower};
    }
    ring.end = 10;
    kit.context->history_window = 1;
    kit.context->history_window_layer_number = kHistoryLayer;
    AreaRecord& bar = kit.context->area_records[kAreaHistoryScrollBarV];
    bar.words = {1,
                 kAreaKitDisplayLayer,
                 600,
                 100,
                 619,
                 300,
                 kAreaKitSourceLayer,
                 600,
                 0,
                 0,
                 -1,
                 -1,
                 -1,
                 -1,
                 -1,
                 -1,
                 0};
    RecursiveLockGuard guard(RenderLockGet());
    history = GraphicLayerCreate(*kit.context->layer_manager, kHistoryLayer);
    // Pages 7 to 9 fit (last top position 7); from 5 on, page 8 is cut after its first line.
    history->textArea = {0, 0, 400, 3 * page_height + glyph + 5};
  }

  // The visible glyphs of the history window, sorted (pages laid out again keep their sprites
  // where they were in the layer).
  std::string Visible() {
    RecursiveLockGuard guard(RenderLockGet());
    std::string shown;
    for (int32_t i = 0; i < history->spriteCount; ++i) {
      const Sprite* sprite = history->sprites[size_t(i)].get();
      if (sprite->kind == kSpriteRenderedText && sprite->visible) shown += sprite->character[0];
    }
    std::sort(shown.begin(), shown.end());
    return shown;
  }
  int32_t ThumbY() {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t i = 0; i < kit.display->spriteCount; ++i) {
      const Sprite* sprite = kit.display->sprites[size_t(i)].get();
      if (sprite->surface == &kit.source->image) return sprite->y;
    }
    return -1;
  }

  GraphicLayer* history = nullptr;
  int32_t glyph = 0;
  int32_t page_height = 0;
};

TEST_F(HistoryWindowTest, PagesAreListedFromTheLastTopAndStepByThePageSize) {
  kit.Start([&] { HistoryModeRun(*kit.context); });
  ASSERT_TRUE(kit.WaiterRegistered());
  ASSERT_TRUE(kit.PumpUntil([&] { return Visible() == "HIJhij"; })) << Visible();
  EXPECT_EQ(ThumbY(), 300 - 10);
  kit.Key("PageUp");  // two pages back: the fourth page shown is cut, its second line hidden
  ASSERT_TRUE(kit.PumpUntil([&] { return Visible() == "FGHIfgh"; })) << Visible();
  EXPECT_EQ(ThumbY(), 100 + 200 * 5 / 7 - 10);
  ASSERT_TRUE(kit.WaiterRegistered());
  kit.Click(100, 100, 3);
  ASSERT_TRUE(kit.Finish());
  EXPECT_EQ(history->visible, 0);
  EXPECT_EQ(history->spriteCount, 0);
}

TEST_F(HistoryWindowTest, ACutPageIsHiddenWholeWhenOnlyCompletePagesShow) {
  SystemEnvironmentGet().history_complete_pages_only = 1;
  kit.Start([&] { HistoryModeRun(*kit.context); });
  ASSERT_TRUE(kit.WaiterRegistered());
  kit.Key("PageUp");
  ASSERT_TRUE(kit.PumpUntil([&] { return Visible() == "FGHfgh"; })) << Visible();
  ASSERT_TRUE(kit.WaiterRegistered());
  kit.Click(100, 100, 3);
  ASSERT_TRUE(kit.Finish());
}

TEST_F(HistoryWindowTest, WhenEverythingFitsTheThumbStaysAtTheBarsTop) {
  kit.context->history.end = 2;
  kit.Start([&] { HistoryModeRun(*kit.context); });
  ASSERT_TRUE(kit.WaiterRegistered());
  ASSERT_TRUE(kit.PumpUntil([&] { return Visible() == "ABab"; })) << Visible();
  EXPECT_EQ(ThumbY(), 100 - 10);
  kit.Click(100, 100, 3);
  ASSERT_TRUE(kit.Finish());
}

TEST_F(HistoryWindowTest, APageLaidOutAgainMovesItsSpritesAndKeepsItsVoiceArea) {
  SystemEnvironmentGet().history_line_margin = 4;
  HistoryEntry entry = kit.context->history.entries[0];
  entry.records[2].layer = kTextLayer + 1;  // the second line came from another window
  entry.records[2].y = 0;
  entry.voice_text = "v.wav";
  InputAreaList list(kit.window);
  HistoryPage page;
  RecursiveLockGuard guard(RenderLockGet());
  HistoryPageBuild(page, entry, 0, *kit.context, *history, -1, -1, list, 10000, true, true);
  // The other window's glyphs are a block of their own under the first, after the line margin.
  EXPECT_EQ(page.rect.bottom, glyph + 4 + glyph + SystemEnvironmentGet().history_rows_margin);
  ASSERT_EQ(page.sprites.size(), 2u);
  const std::vector<Sprite*> sprites = page.sprites;
  const std::vector<int32_t> ys = {sprites[0]->y, sprites[1]->y};
  EXPECT_EQ(ys[1], ys[0] + glyph + 4);
  InputArea* area = InputAreaFind(list, 10000);
  ASSERT_NE(area, nullptr);
  const int32_t area_top = area->top;
  const int32_t count = history->spriteCount;

  HistoryPageBuild(page, entry, 50, *kit.context, *history, -1, -1, list, 10000, true, true);
  EXPECT_EQ(page.sprites, sprites);
  EXPECT_EQ(sprites[0]->y, ys[0] + 50);
  EXPECT_EQ(sprites[1]->y, ys[1] + 50);
  EXPECT_EQ(history->spriteCount, count);
  EXPECT_EQ(InputAreaFind(list, 10000), area);
  EXPECT_EQ(area->top, area_top + 50);

  HistoryPageClear(page, list);
  EXPECT_EQ(history->spriteCount, 0);
  EXPECT_EQ(InputAreaFind(list, 10000), nullptr);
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
