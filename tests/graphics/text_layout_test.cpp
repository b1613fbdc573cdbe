/*
 * Checks how characters, glyphs and line feeds become sprites on a text layer and how they move
 * its cursor. The fixture builds one layer with a known text area; a test puts text through the
 * layout functions, then reads the sprite slots, the cursor and the page-full flag. The previous
 * cursor, kept beside the cursor, links the wrap, line-feed and line-start tests, since it shows
 * whether the cursor has just wrapped. Fonts and the system environment are global, so they are
 * reset before each test.
 */
#include "graphics/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "platform/cp932.h"
#include "shell/system_environment.h"

namespace tarn {
namespace {

// The layout takes CP932 bytes. Each of these four characters is two bytes long there, and a
// full-width character advances the cursor by 24, against 12 for an ASCII letter.
const std::string kA = Utf8ToCp932("あ");
const std::string kComma = Utf8ToCp932("、");
const std::string kFullStop = Utf8ToCp932("。");
const std::string kSpace = Utf8ToCp932("　");

// The text window as start-up makes it: layer 10 at (24, 382), text area (10, 5, 586, 78).
class TextLayoutTest : public testing::Test {
 protected:
  // The text area has to be set before the cursor goes home, because home is the area's top left
  // corner, here (10, 5). Some tests call this again by hand to start a new case from a fresh
  // cursor.
  void SetUp() override {
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
    for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
    layer = GraphicLayerCreate(manager, kTextWindowLayer);
    layer->x = 24;
    layer->y = 382;
    layer->visible = 1;
    layer->textArea = {10, 5, 586, 78};
    TextCursorHome(*layer);
  }
  // The font slots outlive the fixture and some tests change slot 0, so the initial values are put
  // back for whatever runs next.
  void TearDown() override {
    for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
  }

  void Put(const std::string& text, int times = 1) {
    for (int i = 0; i < times; ++i) TextCharPutDefault(*layer, text.c_str());
  }
  // Searches from the end and skips slots emptied by a clear. The result is the newest sprite only
  // while no earlier slot is empty, because new sprites fill the gaps first.
  Sprite& Last() {
    for (int32_t i = layer->spriteCount - 1; i >= 0; --i) {
      if (layer->sprites[i] != nullptr) return *layer->sprites[i];
    }
    throw std::logic_error("no sprite");
  }
  // Lists the kinds in slot order with -1 for an empty slot, so that a test can tell a freed
  // sprite from a removed slot.
  std::vector<int32_t> Kinds() const {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      out.push_back(layer->sprites[i] != nullptr ? layer->sprites[i]->kind : -1);
    }
    return out;
  }
  void ExpectCursor(int32_t x, int32_t y, uint8_t pageFull) const {
    EXPECT_EQ(layer->cursorX, x);
    EXPECT_EQ(layer->cursorY, y);
    EXPECT_EQ(layer->pageFull, pageFull);
  }

  GraphicLayerManager manager;
  GraphicLayer* layer = nullptr;
};

TEST_F(TextLayoutTest, CharacterBecomesAVisibleSpriteAtTheCursor) {
  // Emptied first, so that what it covers afterwards comes from this one character.
  manager.dirtyRect = {};
  Put(kA);
  Sprite& s = Last();
  EXPECT_EQ(s.kind, kSpriteRenderedText);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.x, 10);
  EXPECT_EQ(s.y, 5);
  EXPECT_EQ(s.layer, layer);
  EXPECT_EQ(s.colour, layer->textColour);
  ASSERT_NE(s.surface, nullptr);
  // Its rectangle on screen is dirty.
  EXPECT_LE(manager.dirtyRect.left, 34);
  // The corner on screen is the layer's position plus the cursor: 24 + 10 = 34 across and 382 + 5
  // = 387 down.
  EXPECT_LE(manager.dirtyRect.top, 387);
  EXPECT_GE(manager.dirtyRect.right, 34 + s.width);
  EXPECT_GE(manager.dirtyRect.bottom, 387 + s.height);
}

TEST_F(TextLayoutTest, AdvanceWrapAndPageFull) {
  Put(kA);
  ExpectCursor(34, 5, 0);
  Put("a");
  ExpectCursor(46, 5, 0);
  TextCursorHome(*layer);
  // 10 + 24 x 23 = 562, and 562 + 24 reaches 586: the 23rd character wraps.
  Put(kA, 22);
  ExpectCursor(538, 5, 0);
  Put(kA);
  ExpectCursor(10, 29, 0);
  // After a wrap the previous cursor keeps the place the next character would have had without it.
  // Hanging a character at the line end depends on this.
  EXPECT_EQ(layer->prevCursorX, 562);
  EXPECT_EQ(layer->prevCursorY, 5);
  Put(kA, 23);
  ExpectCursor(10, 53, 0);  // 53 + 24 = 77 < 78
  // The third wrap puts the cursor at 77, and 77 + 24 = 101 passes the bottom at 78, so the page
  // is full.
  Put(kA, 23);
  ExpectCursor(10, 77, 1);  // three lines fit
}

TEST_F(TextLayoutTest, LineFeedMovesDownAndLeavesAMarker) {
  Put(kA, 3);
  TextLF(*layer);
  ExpectCursor(10, 29, 0);
  const Sprite& marker = Last();
  EXPECT_EQ(marker.kind, kSpriteLineFeed);
  EXPECT_EQ(marker.visible, 0);
  EXPECT_EQ(marker.surface, nullptr);
  EXPECT_EQ(marker.x, 10);
  EXPECT_EQ(marker.y, 29);
  EXPECT_EQ(marker.width, 0);
  // After a line feed both cursors are equal. That sets it apart from a wrap, and so the next line
  // feed moves down instead of being swallowed.
  EXPECT_EQ(layer->prevCursorX, 10);
  EXPECT_EQ(layer->prevCursorY, 29);
  // A second one makes an empty line, and the one after which no line fits fills the page.
  TextLF(*layer);
  ExpectCursor(10, 53, 0);
  TextLF(*layer);
  ExpectCursor(10, 77, 1);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{3, 3, 3, 7, 7, 7}));
}

TEST_F(TextLayoutTest, LineFeedRightAfterAWrapDoesNothing) {
  Put(kA, 23);
  ExpectCursor(10, 29, 0);
  const int32_t count = layer->spriteCount;
  // The wrap has already started the new line. Without this rule, text that exactly fills a line
  // and ends in a line feed would leave an empty line behind it.
  TextLF(*layer);
  ExpectCursor(10, 29, 0);
  EXPECT_EQ(layer->spriteCount, count);
  // Its previous cursor is now the cursor, so the next line feed moves again.
  TextLF(*layer);
  ExpectCursor(10, 53, 0);
}

TEST_F(TextLayoutTest, ProportionalSlotAdvancesByEachGlyph) {
  TextFont& font = *TextFontGet(0);
  // A cell width of 0 makes the advance follow the width of each drawn glyph.
  font.cellWidth = 0;
  font.record.faceName = Utf8ToCp932("MS PGothic");
  Put("i");
  const int32_t narrow = Last().width;
  Put("W");
  const int32_t wide = Last().width;
  EXPECT_LT(narrow, wide);
  ExpectCursor(10 + narrow + wide, 5, 0);
  // Wraps only when the cursor itself reaches the right edge.
  layer->cursorX = 586 - wide - 1;
  // This ends at 586 - 1 = 585, one short of the edge, so there is no wrap although hardly
  // anything more fits. The "i" then starts at 585 and takes the cursor past 586.
  Put("W");
  ExpectCursor(585, 5, 0);
  Put("i");
  ExpectCursor(10, 29, 0);
}

TEST_F(TextLayoutTest, WithoutATextAreaNothingWrapsOrFills) {
  layer->textArea = {};
  TextCursorHome(*layer);
  // With an empty area home is (0, 0), and the cursor runs on freely: 40 x 24 = 960 across, then 5
  // x 24 = 120 down.
  Put(kA, 40);
  ExpectCursor(960, 0, 0);
  for (int i = 0; i < 5; ++i) TextLF(*layer);
  ExpectCursor(0, 120, 0);
}

TEST_F(TextLayoutTest, GlyphsAdvanceByAtLeastTheCell) {
  // No font graphics are loaded: the glyphs are empty and advance by the cell.
  TextGraphicFontPut(*layer, 3);
  EXPECT_EQ(Last().kind, kSpriteGraphicGlyph);
  EXPECT_EQ(Last().fontSlot, 3);
  EXPECT_EQ(Last().x, 10);
  TextOriginalFontPut(*layer, 4, 0x123456, 2, 0, 0);
  EXPECT_EQ(Last().kind, kSpriteOriginalGlyph);
  EXPECT_EQ(Last().colour, 0x123456u);
  EXPECT_EQ(Last().x, 34);
  ExpectCursor(58, 5, 0);
  TextOriginalFontPutDefault(*layer, 1);
  EXPECT_EQ(Last().colour, layer->textColour);
  // An empty glyph still takes one cell, and 562 + 24 reaches the right edge at 586, so it wraps
  // as a character does.
  layer->cursorX = 562;
  TextGraphicFontPut(*layer, 0);
  ExpectCursor(10, 29, 0);
}

TEST_F(TextLayoutTest, ClearFreesOnlyTextSpritesAndKeepsTheSlots) {
  auto picture = std::make_unique<Sprite>();
  picture->kind = kSpriteLayerPicture;
  SpriteAdd(*layer, picture);
  Put(kA, 2);
  TextLF(*layer);
  TextGraphicFontPut(*layer, 0);
  auto owned = std::make_unique<Sprite>();
  owned->kind = kSpriteOwnedPicture;
  SpriteAdd(*layer, owned);
  layer->pageFull = 1;
  layer->historyRecorded = 1;
  manager.dirtyRect = {};
  TextSpritesClear(*layer);
  // Two characters, a line feed and a glyph leave four empty slots between the pictures of kinds 1
  // and 6. The count stays at six, so the pictures keep their slots.
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{1, -1, -1, -1, -1, 6}));
  ExpectCursor(10, 5, 0);
  EXPECT_EQ(layer->prevCursorX, 10);
  EXPECT_EQ(layer->historyRecorded, 0);
  EXPECT_FALSE(DirtyRectEmpty(manager.dirtyRect));
  // Later characters fill the empty slots again.
  Put(kA);
  EXPECT_EQ(Kinds(), (std::vector<int32_t>{1, 3, -1, -1, -1, 6}));
}

TEST_F(TextLayoutTest, StringSpriteStaysInvisibleWithTheLayersStyle) {
  TextFontGet(0)->record.width = 24;
  layer->textMode = kTextModeShadow;
  layer->shadowColour = 0x00FF00;
  // The -1 and the 0xFFFFFFFF take the text mode and shadow colour from the layer, while the
  // outline colour is given outright and is used as it stands.
  Sprite* s = TextStringSpriteCreate(*layer, Utf8ToCp932("セーブ").c_str(), 0, 0xFF, 40, 50, -1,
                                     0xFFFFFFFF, 0x0000FF);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->visible, 0);
  EXPECT_EQ(s->x, 40);
  EXPECT_EQ(s->textMode, kTextModeShadow);
  EXPECT_EQ(s->shadowColour, 0x00FF00u);
  EXPECT_EQ(s->outlineColour, 0x0000FFu);
  EXPECT_EQ(s->width, 72 + 2);  // three full-width characters plus the shadow
  ExpectCursor(10, 5, 0);
}

TEST_F(TextLayoutTest, FullLayerRefusesTheSpriteButTheCursorMoves) {
  for (int32_t i = 0; i < kGraphicLayerSpriteLimit; ++i) {
    auto s = std::make_unique<Sprite>();
    SpriteAdd(*layer, s);
  }
  // The refused character still advances the cursor by its cell, 10 + 24 = 34, so layout goes on
  // as if it had been drawn.
  Put(kA);
  EXPECT_EQ(layer->spriteCount, kGraphicLayerSpriteLimit);
  ExpectCursor(34, 5, 0);
}

TEST_F(TextLayoutTest, RedrawAllFollowsAFontChange) {
  Put(kA);
  const int32_t before = Last().height;
  TextFontGet(0)->record.height = 48;
  // The sprite keeps its character and font slot, so it can be drawn again from the changed font.
  // The height is compared with the one measured before.
  TextSpritesRedrawAll(manager);
  EXPECT_EQ(Last().height, 2 * before);
}

// The line-start rule, with the default list of characters that may not begin a line.
class LineHeadTest : public TextLayoutTest {
 protected:
  bool Hang(const std::string& text) {
    return TextLineHeadHang(*layer, text.c_str(), SystemEnvironmentGet().line_head_characters);
  }
};

TEST_F(LineHeadTest, ProhibitedCharacterAfterAWrapHangsAtTheLineEnd) {
  Put(kA, 23);
  ASSERT_EQ(layer->cursorY, 29);
  // Hanging only moves the cursor back to the previous cursor and draws nothing. The character
  // itself is put afterwards, and that put wraps again to the same new line.
  ASSERT_TRUE(Hang(kComma + "a"));
  ExpectCursor(562, 5, 0);
  Put(kComma);
  EXPECT_EQ(Last().x, 562);  // past the wrap point, one cell beyond the area
  ExpectCursor(10, 29, 0);
}

TEST_F(LineHeadTest, WhenItHangs) {
  const struct {
    std::string text;
    bool hangs;
  } cases[] = {
      {kComma + "a", true},
      {kComma, true},                          // at the end of the text
      {kComma + kFullStop + "a", false},       // two in a row both go to the new line
      {kComma + kSpace + kSpace + "a", true},  // the spaces it drops are passed over
      {kComma + kSpace + kFullStop, false},
      {",a", false},  // single-byte characters never hang
      {kA, false},
  };
  for (const auto& c : cases) {
    // Starts each case with the cursor at home, since a hang in the case before has moved it.
    SetUp();
    Put(kA, 23);
    EXPECT_EQ(Hang(c.text), c.hangs) << Cp932ToUtf8(c.text);
    ExpectCursor(c.hangs ? 562 : 10, c.hangs ? 5 : 29, 0);
  }
  // Without a wrap before it nothing hangs.
  SetUp();
  Put(kA);
  EXPECT_FALSE(Hang(kComma + "a"));
}

TEST_F(LineHeadTest, HangAtTheLastLineTakesBackThePageFull) {
  // 69 characters are three full lines of 23, so the last wrap fills the page. Going back to the
  // end of the third line has to clear the flag too, as that line still takes the character.
  Put(kA, 69);
  ASSERT_EQ(layer->pageFull, 1);
  ASSERT_TRUE(Hang(kFullStop));
  ExpectCursor(562, 53, 0);
}

TEST_F(LineHeadTest, SpacesAfterAHangingCharacterAreDropped) {
  Put(kA, 23);
  const std::string text = kComma + kSpace + kSpace + "a";
  ASSERT_TRUE(Hang(text));
  // The offset of 2 steps over the comma. The length counts bytes, so two full-width spaces give
  // 4.
  EXPECT_EQ(TextHangDroppedLength(text.c_str() + 2), 4u);
  EXPECT_EQ(TextHangDroppedLength("a"), 0u);
  EXPECT_EQ(TextHangDroppedLength(kSpace.c_str()), 2u);
}

}  // namespace
}  // namespace tarn

namespace tarn {
namespace {

TEST_F(TextLayoutTest, ScriptSizedCellsSaturateInsteadOfWrapping) {
  TextFont& font = *TextFontGet(0);
  // Adding this to a cursor already at 10 would overflow a signed integer. The position has to
  // stop at INT32_MAX, which still counts as beyond the area and fills the page.
  font.cellWidth = INT32_MAX;
  font.lineHeight = INT32_MAX;
  font.record.height = 4;
  Put("a", 3);
  TextLF(*layer);
  TextLF(*layer);
  EXPECT_EQ(layer->cursorY, INT32_MAX);
  EXPECT_EQ(layer->pageFull, 1);
}

}  // namespace
}  // namespace tarn
