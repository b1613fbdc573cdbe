// Text window, font and colour commands.

#include "commands/text_window_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "graphics/text_font.h"
#include "platform/cp932.h"
#include "script/command_table.h"
#include "shell/system_environment.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

// Runs one script line and gives the value it left in Flag[0].
int32_t FlagAfter(TextWindowKit& kit, const std::string& line) {
  // Zeroing first keeps a value from an earlier call on the same kit from passing for this line's
  // result. A line that assigns nothing therefore also reads as 0.
  kit.context->flags[0] = 0;
  // EXPECT and not ASSERT, since ASSERT returns without a value and cannot be used in a function
  // that returns int32_t.
  EXPECT_TRUE(kit.LoadAndRun(line));
  return kit.context->flags[0];
}

TEST(TextWindowCommandsTest, EveryHandlerTakesShortAndEmptyArgumentListsSafely) {
  // Handlers read only the arguments they were given (ASan would see any read past them).
  const char* const names[] = {"LF",
                               "PF",
                               "RubyFontSet",
                               "GraphicTextRect",
                               "FontSet",
                               "WindowNameSet",
                               "KeyWaitIcon",
                               "KeyWaitIconPositionSet",
                               "KeyWaitIconNumber",
                               "KeyWaitGraphicShow",
                               "KeyWaitGraphicHide",
                               "TextWindowSet",
                               "TextColor",
                               "TextColorFromGlobalFlag",
                               "TextShadowColor",
                               "TextBorderColor",
                               "TextAlreadyColor",
                               "RGB",
                               "GraphicFontSet",
                               "GraphicFont",
                               "OriginalFontSet",
                               "OriginalFont",
                               "StrIn",
                               "HistoryTextColor",
                               "HistoryWindowSet",
                               "DefaultFontSet",
                               "DefaultTextWindowGroup",
                               "DefaultFontEffect",
                               "DefaultTextShadowColor",
                               "DefaultTextBorderColor"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    // The handler is called straight from the table, so no script parsing comes between the test
    // and the argument list.
    const CommandHandler handler = CommandTable()[size_t(CommandTableFind(name))].handler;
    // A new kit for each name keeps what one handler changed from reaching the next.
    TextWindowKit kit;
    // The argument is built from this variable's address, so the variable has to outlive both
    // calls. The value 10 is the number of the kit's text layer, which lets handlers that take a
    // layer first find a real one.
    int32_t cell = 10;
    const ScriptArgument one[] = {ScriptArgument::Integer(ScriptTokenKind::IntegerLiteral, &cell)};
    // There is nothing to compare after the calls: the check is that each handler returns from an
    // empty list and from a list of one.
    handler(*kit.context, {});
    handler(*kit.context, ScriptArguments(one));
  }
}

TEST(TextWindowCommandsTest, TextWindowSetWithoutALayerMovesOnlyTheNumber) {
  TextWindowKit kit;
  ASSERT_TRUE(kit.LoadAndRun("TextWindowSet(30)\nTextColor(0x0000FF)\nStrOut(\"あ\")\nLF()"));
  EXPECT_EQ(kit.context->text_window_layer_number, 30);
  // StrOut still writes into the previous layer; TextColor and LF find no layer 30.
  ASSERT_EQ(kit.Glyphs().size(), 1u);
  EXPECT_EQ(kit.text_layer->textColour, kTextColourDefault);
  // 5 is the top of the text area. Had LF reached this layer, the cursor would be one 24-high line
  // lower, at 29.
  EXPECT_EQ(kit.text_layer->cursorY, 5);

  // With a layer that exists, the command binds it again, and the four numbers become its text
  // area as edges: right is 400, not 20 + 400. The cursor goes to the new top left corner, (20,
  // 30).
  ASSERT_TRUE(kit.LoadAndRun("TextWindowSet(10, 20, 30, 400, 200)"));
  EXPECT_EQ(kit.context->text_window_layer, kit.text_layer);
  EXPECT_EQ(kit.text_layer->textArea.right, 400);
  EXPECT_EQ(kit.text_layer->cursorX, 20);
  EXPECT_EQ(kit.text_layer->prevCursorY, 30);
}

TEST(TextWindowCommandsTest, ColoursAboveTheRangeBecomeTheDefault) {
  struct Case {
    const char* line;
    uint32_t colour;
  };
  // The first argument is the layer. 0x1000000 is one past the largest colour, and -2 is
  // 0xFFFFFFFE when unsigned, so both end as 0xFFFFFFFF. A colour from a global flag is held as
  // 0xFF000000 plus the flag number, so flag 7 gives 0xFF000007.
  const Case cases[] = {
      {"TextColor(5, 0x1000000)", 0xFFFFFFFF},
      {"TextColor(5, -2)", 0xFFFFFFFF},
      {"TextColor(5, 0x112233)", 0x112233},
      {"TextColorFromGlobalFlag(5, 7)", 0xFF000007},
      // No flag of that number: the colour stays.
      {"TextColorFromGlobalFlag(5, 16777215)", 0x445566},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TextWindowKit kit;
    GraphicLayer* layer = GraphicLayerCreate(kit.manager, 5);
    // A start colour that differs from the default tells "left alone" apart from "reset to the
    // default".
    layer->textColour = 0x445566;
    ASSERT_TRUE(kit.LoadAndRun(c.line));
    EXPECT_EQ(layer->textColour, c.colour);
  }
}

TEST(TextWindowCommandsTest, RgbSumsOrSwapsTheBytesOfOneValue) {
  TextWindowKit kit;
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = RGB(255, 0, 0)"), 255);
  // Three arguments put the first in the lowest byte: 1 + 2 * 0x100 + 3 * 0x10000 = 0x030201.
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = RGB(1, 2, 3)"), 0x030201);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = RGB(0x0000FF)"), 0xFF0000);
  // A single value has its lowest and third bytes exchanged, so 0x10 and 0x30 change places and
  // 0x20 stays.
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = RGB(0x102030)"), 0x302010);
  // The expected value is what the same exchange makes of the string's bytes taken lowest first:
  // 'A' is 0x41 and 'B' is 0x42, so 0x004241 becomes 0x414200.
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = RGB(\"AB\")"), 0x414200);
  EXPECT_EQ(FlagAfter(kit, "Flag[0] = RGB(1, 2)"), 0);
}

TEST(TextWindowCommandsTest, DefaultFontSetSizesTheCellFromItsForm) {
  struct Case {
    const char* line;
    int32_t cell_width;
    int32_t line_height;
  };
  // The number of arguments picks the form. With four, the cell is 24 by 24 from the height; with
  // five, the fourth argument, 12, becomes the line height; with six or seven, the last two give
  // cell width and line height outright.
  const Case cases[] = {
      {"DefaultFontSet(0, \"IPAGothic\", 24, 400)", 24, 24},
      {"DefaultFontSet(0, \"IPAGothic\", 24, 12, 400)", 24, 12},
      {"DefaultFontSet(0, \"IPAGothic\", 24, 400, 20, 30)", 20, 30},
      {"DefaultFontSet(0, \"IPAGothic\", 24, 12, 400, 26, 32)", 26, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TextWindowKit kit;
    ASSERT_TRUE(kit.LoadAndRun(c.line));
    const TextFont& font = *TextFontGet(0);
    EXPECT_EQ(font.cellWidth, c.cell_width);
    EXPECT_EQ(font.lineHeight, c.line_height);
    EXPECT_EQ(font.record.faceName, "IPAGothic");
    EXPECT_EQ(font.record.height, 24);
  }
  TextWindowKit kit;
  // The name is longer than a font record keeps, so only its first kFontFaceNameMax characters are
  // expected back. The second command names slot 10, outside 0 to 9, and the script must still run
  // to its end.
  const std::string long_face(40, 'F');
  ASSERT_TRUE(kit.LoadAndRun("DefaultFontSet(3, \"" + long_face +
                             "\", 20, 400)\n"
                             "DefaultFontSet(10, \"X\", 20, 400)"));
  EXPECT_EQ(TextFontGet(3)->record.faceName, std::string(kFontFaceNameMax, 'F'));
}

TEST(TextWindowCommandsTest, KeyWaitIconPlacementNeedsExactlyFourArguments) {
  TextWindowKit kit;
  ASSERT_TRUE(
      kit.LoadAndRun("KeyWaitIconPositionSet(10, 1, 5)\n"
                     "KeyWaitIconPositionSet(10, 1, 5, 6, 7)"));
  // Both calls ask for mode 1 and x 5, so zeros here show that neither the three-argument nor the
  // five-argument form was taken.
  EXPECT_EQ(kit.text_layer->keyWaitIconMode, 0);
  EXPECT_EQ(kit.text_layer->keyWaitIconX, 0);

  struct Case {
    const char* line;
    int32_t x;
    int32_t y;
  };
  // Text area (10, 5, 586, 78); the cursor after one character at (34, 5).
  const Case cases[] = {
      {"KeyWaitIconPositionSet(10, 0, 3, 4)", 556, 48},
      {"KeyWaitIconPositionSet(10, 1, 3, 4)", 3, 4},
      {"KeyWaitIconPositionSet(10, 2, 3, 4)", 13, 9},
      {"KeyWaitIconPositionSet(10, 3, 3, 4)", 589, 82},
      {"KeyWaitIconPositionSet(10, 4, 3, 4)", 37, 9},
  };
  // Printed once before the loop, because mode 4 depends on the cursor and the placement commands
  // do not move it.
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"あ\")"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(kit.LoadAndRun(c.line));
    int32_t x = 0, y = 0;
    KeyWaitIconPosition(*kit.text_layer, x, y);
    EXPECT_EQ(x, c.x);
    EXPECT_EQ(y, c.y);
  }
}

TEST(TextWindowCommandsTest, SettersKeepWhatTheyAreGiven) {
  TextWindowKit kit;
  SystemEnvironment& environment = SystemEnvironmentGet();
  ASSERT_TRUE(kit.LoadAndRun(
      "DefaultTextWindowGroup(10, 12, 14)\nKeyWaitGraphicShow(3, 4)\nKeyWaitGraphicHide()\n"
      "KeyWaitIcon(1)\nKeyWaitIcon(2)\nKeyWaitIconNumber(7)\nFontSet(10, 4)\nFontSet(10, 12)\n"
      "DefaultFontEffect(2)\nDefaultTextShadowColor(0x1000000)\nDefaultTextBorderColor(0x10)\n"
      "TextAlreadyColor(0x20)\nHistoryTextColor(1, 2)\nHistoryWindowSet(10, 1, 2, 3, 4)\n"
      "GraphicTextRect(10, 8, 9, 300, 90)\nFlag[1] = RubyFontSet(11)"));
  EXPECT_EQ(environment.default_text_window_group_count, 3);
  EXPECT_EQ(environment.default_text_window_group[2], 14);
  EXPECT_EQ(kit.context->key_wait_graphic_show_count, 2);
  EXPECT_EQ(kit.context->key_wait_graphic_show_layers[1], 4);
  // KeyWaitGraphicHide was called without layers, so its list is empty, while the show list keeps
  // its two.
  EXPECT_EQ(kit.context->key_wait_graphic_hide_count, 0);
  // KeyWaitIcon(2) ran after KeyWaitIcon(1), and the field still reads 1.
  EXPECT_EQ(kit.context->key_wait_icon_shown, 1);
  EXPECT_EQ(kit.context->key_wait_icon_number, 7);
  // FontSet(10, 12) names a slot out of range and leaves the 4 set just before it.
  EXPECT_EQ(kit.text_layer->fontSlot, 4);
  // The argument was 2, so this field does not hold the number as the script gave it.
  EXPECT_EQ(environment.default_font_effect, 3);
  // 0x1000000 is past the colour range and is kept as -1, while the border colour 0x10 is within
  // it and is kept unchanged.
  EXPECT_EQ(environment.default_shadow_color, -1);
  EXPECT_EQ(environment.default_border_color, 0x10);
  EXPECT_EQ(environment.already_read_text_color, 0x20);
  EXPECT_EQ(kit.context->history_colour_custom, 1);
  EXPECT_EQ(kit.context->history_colours[1], 2);
  EXPECT_EQ(kit.context->history_window, 1);
  // HistoryWindowSet left the cursor; GraphicTextRect homed it in its own area.
  EXPECT_EQ(kit.text_layer->textArea.right, 300);
  EXPECT_EQ(kit.text_layer->cursorX, 8);
  // A slot outside 0 to 9 is not taken; the result is the slot in force.
  EXPECT_EQ(kit.context->flags[1], 0);
  // Without arguments both commands switch their setting off; -1 means that read text keeps the
  // layer's own colour.
  ASSERT_TRUE(kit.LoadAndRun("TextAlreadyColor()\nHistoryWindowSet()"));
  EXPECT_EQ(environment.already_read_text_color, -1);
  EXPECT_EQ(kit.context->history_window, 0);
}

TEST(TextWindowCommandsTest, StrInReadsBackTheShownText) {
  TextWindowKit kit;
  ASSERT_TRUE(
      kit.LoadAndRun("StrOut(\"あB\")\nLF()\nGraphicFont(3)\nString[0] = StrIn(10)\n"
                     "String[1] = StrIn(99)"));
  // Stops the test before the next line dereferences an empty optional.
  ASSERT_TRUE(kit.context->strings[0].has_value());
  // Strings are held in code page 932, so the expected text is converted from UTF-8. The line feed
  // leaves no trace in the result, and the graphic-font glyph comes back as a tag.
  EXPECT_EQ(*kit.context->strings[0], Utf8ToCp932("あB") + "@g(3)");
  // An optional without a value does not equal an empty string, so this also shows that StrIn on a
  // missing layer still assigned one.
  EXPECT_EQ(kit.context->strings[1], std::string());
}

}  // namespace
}  // namespace tarn
