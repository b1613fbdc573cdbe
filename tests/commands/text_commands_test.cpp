// Message text output through the executor: glyph positions, the text speed, page feeds after
// a click, the line-start rule, in-text tags and colours.

#include "commands/text_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "graphics/render_lock.h"
#include "graphics/text_font.h"
#include "platform/cp932.h"
#include "platform/win_constants.h"
#include "script/command_table.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "support/message_box_capture.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

using std::chrono::milliseconds;

struct Place {
  int32_t x;
  int32_t y;
  bool operator==(const Place&) const = default;
};

std::vector<Place> Places(const std::vector<const Sprite*>& glyphs) {
  std::vector<Place> places;
  for (const Sprite* glyph : glyphs) places.push_back({glyph->x, glyph->y});
  return places;
}

std::string Repeat(const std::string& utf8, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += utf8;
  return text;
}

// What the drawing-held flag was after each call of the statement's handler.
std::vector<uint8_t> g_held_after_call;
std::unique_ptr<ScriptValue> StrOutProbe(ScriptContext& context, ScriptArguments arguments) {
  std::unique_ptr<ScriptValue> result = CommandStrOut(context, arguments);
  g_held_after_call.push_back(GameWindowGet().drawing_held);
  return result;
}

// What the UI thread does with a click: counts it and hands it to the waiting click wait.
void ClickDelivered(GameWindow& window) {
  window.left_button.ButtonDown();
  window.left_button.Up();
  window.waiters.Forward(kNoWindow, WM_LBUTTONDOWN, 0, 0);
}

TEST(TextOutputTest, CharactersGoWhereTheLayoutPutsThemAndShowInTheFrame) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"あいA\")\nStrOut(\"B\")\nLF()\nStrOut(\"う\")"));
  const std::vector<const Sprite*> glyphs = kit.Glyphs();
  ASSERT_EQ(glyphs.size(), 5u);
  // Double-byte characters advance a cell, single-byte ones half a cell; LF starts a line.
  EXPECT_EQ(Places(glyphs), (std::vector<Place>{{10, 5}, {34, 5}, {58, 5}, {70, 5}, {10, 29}}));
  EXPECT_EQ(std::string(glyphs[0]->character.data(), 2), Utf8ToCp932("あ"));

  // The glyph is drawn in the default colour at the layer's position plus the cursor.
  Surface frame;
  kit.Compose(frame);
  int32_t lit = 0;
  for (int32_t y = 387; y < 411; ++y) {
    for (int32_t x = 34; x < 58; ++x) lit += TextWindowKit::PixelAt(frame, x, y) == 0xFFFFFF;
  }
  EXPECT_GT(lit, 20);
  EXPECT_EQ(TextWindowKit::PixelAt(frame, 300, 200), 0u);
}

TEST(TextOutputTest, DrawingIsHeldForTheStatementOnlyWhenShownAtOnce) {
  struct Case {
    const char* name;
    int32_t speed;
    uint8_t held_before;
    std::vector<uint8_t> held_after_call;
  };
  const Case cases[] = {
      // Speed 0: held during the statement, one frame at its end.
      {"at once", 0, 0, {1, 1, 0}},
      {"character by character", 1, 0, {0, 0, 0}},
      // DrawStop in force: neither set nor cleared by the text.
      {"under DrawStop", 0, 1, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWindowKit kit;
    CommandHandlerOverride probe("StrOut", StrOutProbe);
    g_held_after_call.clear();
    SystemEnvironmentGet().text_speed = c.speed;
    GameWindowGet().drawing_held = c.held_before;
    ASSERT_TRUE(kit.LoadAndRun("StrOut(\"あいう\")"));
    EXPECT_EQ(g_held_after_call, c.held_after_call);
    EXPECT_EQ(kit.Glyphs().size(), 3u);
  }
}

TEST(TextOutputTest, AtTextSpeedCharactersAppearOneAfterAnother) {
  TextWindowKit kit;
  SystemEnvironmentGet().text_speed = 150;
  ASSERT_TRUE(kit.Load("StrOut(\"あいう\")"));
  std::atomic<bool> done{false};
  std::thread game([&] {
    kit.Run();
    done = true;
  });
  std::set<size_t> counts_seen;
  while (!done) {
    {
      RecursiveLockGuard guard(RenderLockGet());
      counts_seen.insert(kit.Glyphs().size());
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  game.join();
  EXPECT_TRUE(counts_seen.count(1) && counts_seen.count(2)) << counts_seen.size();
  EXPECT_EQ(kit.Glyphs().size(), 3u);
}

TEST(TextOutputTest, FullPageWaitsForAClickThenFeedsThePage) {
  TextWindowKit kit;
  // Three lines fill the area; the page feed comes with the next output call, not before.
  ASSERT_TRUE(kit.Load("StrOut(\"" + Repeat("あ", 69) + "\")\nStrOut(\"い\")"));
  // A click from before the wait (the one that hurried the line) does not end it.
  GameWindow& window = GameWindowGet();
  window.left_button.ButtonDown();
  window.left_button.Up();
  std::atomic<bool> done{false};
  std::thread game([&] {
    kit.Run();
    done = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The game thread writes the layer under the render lock.
  auto page_full = [&] {
    RecursiveLockGuard guard(RenderLockGet());
    return kit.text_layer->pageFull != 0;
  };
  while (!page_full() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(5));
  }
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(done);
  {
    RecursiveLockGuard guard(RenderLockGet());
    EXPECT_EQ(kit.Glyphs().size(), 69u);
  }
  // Clicks until the wait has taken one.
  while (!done && std::chrono::steady_clock::now() < deadline) {
    ClickDelivered(window);
    std::this_thread::sleep_for(milliseconds(20));
  }
  game.join();
  const std::vector<const Sprite*> glyphs = kit.Glyphs();
  ASSERT_EQ(glyphs.size(), 1u);
  EXPECT_EQ(Places(glyphs), (std::vector<Place>{{10, 5}}));
  EXPECT_EQ(std::string(glyphs[0]->character.data(), 2), Utf8ToCp932("い"));
}

TEST(TextOutputTest, LineStartRuleHangsASingleProhibitedCharacter) {
  struct Case {
    const char* name;
    std::string after_full_line;
    std::vector<Place> tail;  // the glyphs after the 23 that fill the first line
  };
  const Case cases[] = {
      {"hangs at the line end", "。い", {{562, 5}, {10, 29}}},
      {"two in a row both start the new line", "。」い", {{10, 29}, {34, 29}, {58, 29}}},
      {"the full-width spaces after it are dropped", "。　　い", {{562, 5}, {10, 29}}},
      {"a single-byte character never hangs", ".い", {{10, 29}, {22, 29}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWindowKit kit;
    ASSERT_TRUE(kit.LoadAndRun("StrOut(\"" + Repeat("あ", 23) + c.after_full_line + "\")"));
    std::vector<Place> places = Places(kit.Glyphs());
    ASSERT_GE(places.size(), 23u);
    EXPECT_EQ(places[22], (Place{538, 5}));
    EXPECT_EQ(std::vector<Place>(places.begin() + 23, places.end()), c.tail);
  }
}

TEST(TextOutputTest, HungCharacterAtTheEndOfAFullPageStaysOnThatPage) {
  TextWindowKit kit;
  // 69 cells fill three lines; the "。" hangs on the third, so no click wait comes.
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"" + Repeat("あ", 69) + "。\")"));
  const std::vector<Place> places = Places(kit.Glyphs());
  ASSERT_EQ(places.size(), 70u);
  EXPECT_EQ(places.back(), (Place{562, 53}));
}

TEST(TextOutputTest, PairsPrintIntoTheirLayersAndPassOverAMissingLayer) {
  TextWindowKit kit;
  GraphicLayer* other = GraphicLayerCreate(kit.manager, 20);
  other->textArea = {0, 0, 200, 100};
  TextCursorHome(*other);
  CommandHandlerOverride probe("StrOut", StrOutProbe);
  g_held_after_call.clear();
  ASSERT_TRUE(kit.LoadAndRun("StrOut(10, \"ab\", 99, \"cd\", 20, \"efg\")"));
  EXPECT_EQ(g_held_after_call.size(), 3u);
  EXPECT_EQ(kit.Glyphs().size(), 2u);
  EXPECT_EQ(kit.Glyphs(*other).size(), 3u);
}

TEST(TextOutputTest, TagsConsumeTheirBytesAndDrawOnlyWhatTheyStandFor) {
  struct Case {
    const char* name;
    std::string text;
    size_t consumed;
    size_t glyphs;
  };
  const Case cases[] = {
      {"ruby of two double-byte characters", "@r(2,かな)あ", 10, 2},
      {"graphic-font glyph -1", "@gf(-1)あ", 7, 0},
      {"bare graphic-font tag", "@gf(", 4, 0},
      {"keep-together", "@m(3)あいう", 5, 0},
      {"a tag name without its parenthesis is text", "@rあ", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextWindowKit kit;
    const std::string text = Utf8ToCp932(c.text);
    EXPECT_EQ(TextCharOutput(kit.text_layer, text.c_str(), *kit.context), c.consumed);
    EXPECT_EQ(kit.Glyphs().size(), c.glyphs);
  }
}

TEST(TextOutputTest, RubySitsCentredAboveItsBaseAndLeavesTheCursor) {
  TextWindowKit kit;
  ASSERT_TRUE(
      kit.LoadAndRun("DefaultFontSet(1, \"\", 12, 400)\nRubyFontSet(1)\n"
                     "StrOut(\"漢字@r(2,かな)の\")"));
  const std::vector<const Sprite*> glyphs = kit.Glyphs();
  ASSERT_EQ(glyphs.size(), 5u);
  // Base cells 10..58; the ruby (2 x 12 wide, 12 high) centred over them, above the line.
  EXPECT_EQ(Places(glyphs), (std::vector<Place>{{10, 5}, {34, 5}, {22, -7}, {34, -7}, {58, 5}}));
  EXPECT_EQ(glyphs[2]->fontSlot, 1);
}

TEST(TextOutputTest, KeepTogetherFeedsTheLineWhenTheWordWouldNotFit) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"" + Repeat("あ", 21) + "@m(3)いうえ\")"));
  const std::vector<Place> places = Places(kit.Glyphs());
  ASSERT_EQ(places.size(), 24u);
  EXPECT_EQ(places[21], (Place{10, 29}));
}

TEST(TextOutputTest, PageFullBeforeATagFeedsThePageFirst) {
  TextWindowKit kit;
  kit.text_layer->pageFull = 1;
  GameWindow& window = GameWindowGet();
  std::atomic<bool> done{false};
  std::thread clicks([&] {
    while (!done) {
      window.decide_key.ButtonDown();
      window.decide_key.Up();
      window.waiters.Forward(kNoWindow, WM_KEYDOWN, VK_RETURN, 0);
      std::this_thread::sleep_for(milliseconds(20));
    }
  });
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"あ@r(1,か)\")"));
  done = true;
  clicks.join();
  // The glyph "あ" went onto a fresh page; the ruby stood over it there.
  EXPECT_EQ(Places(kit.Glyphs()), (std::vector<Place>{{10, 5}, {10, -19}}));
}

TEST(TextOutputTest, ColoursFollowTheCommandsBetweenTexts) {
  TextWindowKit kit;
  SystemEnvironmentGet().GlobalFlag[5] = 0x00FF00;
  ASSERT_TRUE(
      kit.LoadAndRun("StrOut(\"あ\")\nTextColor(RGB(255, 0, 0))\nStrOut(\"あ\")\n"
                     "TextColorFromGlobalFlag(5)\nStrOut(\"あ\")\nTextColor(-1)\nStrOut(\"あ\")"));
  const std::vector<const Sprite*> glyphs = kit.Glyphs();
  ASSERT_EQ(glyphs.size(), 4u);
  EXPECT_EQ(glyphs[1]->colour, 0x0000FFu);
  EXPECT_EQ(glyphs[2]->colour, 0xFF000005u);

  // In the frame (0x00RRGGBB): white, red, the flag's green, and white again for -1.
  Surface frame;
  kit.Compose(frame);
  const uint32_t expected[] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0xFFFFFF};
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    std::set<uint32_t> seen;
    const int32_t left = 24 + glyphs[i]->x;
    for (int32_t y = 387; y < 411; ++y) {
      for (int32_t x = left; x < left + 24; ++x) seen.insert(TextWindowKit::PixelAt(frame, x, y));
    }
    EXPECT_TRUE(seen.count(expected[i]));
  }
}

TEST(TextOutputTest, ReadTextTakesTheAlreadyReadColourUnlessItIsNone) {
  for (const int32_t already : {0x00FFFF, -1}) {
    SCOPED_TRACE(already);
    TextWindowKit kit;
    kit.mark_read = true;
    SystemEnvironmentGet().already_read_text_color = already;
    ASSERT_TRUE(kit.LoadAndRun("TextColor(0x123456)\nStrOut(\"あ\")"));
    ASSERT_EQ(kit.Glyphs().size(), 1u);
    EXPECT_EQ(kit.Glyphs()[0]->colour, already == -1 ? 0x123456u : uint32_t(already));
    EXPECT_EQ(kit.text_layer->textColour, 0x123456u);
  }
}

TEST(TextOutputTest, CentredTextStartsHalfTheFreeWidthIn) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("StrOutNWC(\"あいう\")"));
  // (586 - 10 - 72) / 2 = 252 past the left edge.
  EXPECT_EQ(Places(kit.Glyphs()).front(), (Place{262, 5}));
}

TEST(TextOutputTest, CentringIntoAMissingLayerShowsTheBoxAndPrintsTheRest) {
  TextWindowKit kit;
  MessageBoxCapture boxes;
  ASSERT_TRUE(kit.LoadAndRun("StrOutNWC(99, \"ab\", 10, \"cd\")"));
  const std::vector<ShownBox>& shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "No Graphic Layer");
  EXPECT_EQ(shown[0].text,
            "String Output Graphic Layer Not Found\n\nCommand   :StrOutNWC()\nOutputText:ab");
  // (586 - 10 - 24) / 2 = 276 past the left edge.
  EXPECT_EQ(Places(kit.Glyphs()), (std::vector<Place>{{286, 5}, {298, 5}}));
}

TEST(TextOutputTest, PageFeedClearsTheListedLayersOrAll) {
  TextWindowKit kit;
  GraphicLayer* other = GraphicLayerCreate(kit.manager, 20);
  ASSERT_TRUE(kit.LoadAndRun("StrOut(10, \"ab\", 20, \"cd\")\nPF(20, 99)"));
  EXPECT_EQ(kit.Glyphs().size(), 2u);
  EXPECT_EQ(kit.Glyphs(*other).size(), 0u);
  ASSERT_TRUE(kit.LoadAndRun("StrOut(20, \"cd\")\nPF()"));
  EXPECT_EQ(kit.Glyphs().size(), 0u);
  EXPECT_EQ(kit.Glyphs(*other).size(), 0u);
  EXPECT_EQ(kit.text_layer->cursorX, 10);
}

std::unique_ptr<ScriptValue> StrOutThenWheel(ScriptContext& context, ScriptArguments arguments) {
  std::unique_ptr<ScriptValue> result = CommandStrOut(context, arguments);
  GameWindowGet().wheel_count.fetch_add(1);
  return result;
}

TEST(TextOutputTest, AWheelStepDuringALineHurriesItOnlyWhenTheScriptLetsWaitsBeSkipped) {
  struct Case {
    const char* policy;
    int32_t presses;
  };
  // Under policy 1 the step after the first character is seen at the second; being a press, it
  // brings the rest at once, and the steps after that are no longer waited for. Under policy 0
  // nothing skips, so each later character sleeps and counts the step before it.
  for (const Case& c : {Case{"1", 1}, Case{"0", 2}}) {
    SCOPED_TRACE(c.policy);
    TextWindowKit kit;
    SystemEnvironmentGet().text_speed = 1;
    CommandHandlerOverride probe("StrOut", StrOutThenWheel);
    GameWindow& window = GameWindowGet();
    window.decide_key.Consume();
    const int32_t presses = window.decide_key.count;
    ASSERT_TRUE(
        kit.LoadAndRun(std::string("ScriptSkipMode(") + c.policy + ")\nStrOut(\"あいう\")"));
    EXPECT_EQ(window.decide_key.count - presses, c.presses);
  }
}

size_t GlyphCount(const TextWindowKit& kit) {
  RecursiveLockGuard guard(RenderLockGet());
  return kit.Glyphs().size();
}

TEST(TextOutputTest, AClickDuringALineShowsTheRestAtOnceAndTheClickWaitWantsAnother) {
  using Clock = std::chrono::steady_clock;
  constexpr int32_t kSlow = 3000;  // ms a character: far longer than the rest may take
  TextWindowKit kit;
  SystemEnvironmentGet().text_speed = kSlow;
  GameWindow& window = GameWindowGet();
  window.decide_key.Consume();
  window.left_button.Consume();
  ASSERT_TRUE(kit.Load("ScriptSkipMode(1)\nStrOut(\"あいうえお\")\nKeyWait()\nStrOut(\"か\")"));
  std::atomic<bool> done{false};
  std::thread game([&] {
    kit.Run();
    done = true;
  });
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (GlyphCount(kit) == 0 && Clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  ASSERT_EQ(GlyphCount(kit), 1u);
  const auto clicked = Clock::now();
  window.left_button.ButtonDown();
  window.left_button.Up();
  while (GlyphCount(kit) < 5 && Clock::now() < deadline)
    std::this_thread::sleep_for(milliseconds(5));
  EXPECT_EQ(GlyphCount(kit), 5u);
  EXPECT_LT(Clock::now() - clicked, milliseconds(kSlow));
  // The click that hurried the line does not also end the click wait after it.
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_FALSE(done);
  SystemEnvironmentGet().text_speed = 0;
  while (!done && Clock::now() < deadline) {
    ClickDelivered(window);
    std::this_thread::sleep_for(milliseconds(20));
  }
  game.join();
  EXPECT_EQ(GlyphCount(kit), 6u);
}

}  // namespace
}  // namespace tarn
