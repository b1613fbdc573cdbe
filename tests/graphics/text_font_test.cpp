/*
 * Checks how text is measured and drawn into masked sprites in the plain, smooth, shadow and
 * outline modes. Most tests adjust font slot 0 and the global environment, draw through one helper
 * and read the sprite's colour and mask planes from the top row down. The smooth modes are
 * compared with a slow reference made from the same font, and a few glyphs with stored grey
 * images. Slots and environment are shared by the whole process, so the fixture sets both up anew
 * before a test changes them.
 */
#include "graphics/text_font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/surface_filters.h"
#include "platform/cp932.h"
#include "shell/system_environment.h"

namespace tarn {
namespace {

// Pure primaries, so red and blue swapped on the way from colour to pixel would show at once.
constexpr uint32_t kRed = 0x0000FF;  // 0x00BBGGRR
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kGreen = 0x00FF00;

// The literals are UTF-8 but the font code takes CP932 bytes. The widths below rest on that: "あ"
// is three bytes in UTF-8 and two in CP932.
std::string Sjis(std::string_view utf8) {
  return Utf8ToCp932(utf8);
}

class TextFontTest : public testing::Test {
 protected:
  void SetUp() override {
    SystemEnvironmentInitialize(env(), nullptr);
    for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
  }
  void TearDown() override {
    // Puts the slots back once more, so a changed face or size does not reach other tests in the
    // same process.
    for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
  }
  static SystemEnvironment& env() { return SystemEnvironmentGet(); }
  static TextFont& slot0() { return *TextFontGet(0); }

  // A sprite drawn in slot 0 with the mode and colours.
  static Sprite Drawn(std::string_view text, int32_t mode, uint32_t colour = kRed,
                      uint32_t shadow = kBlue, uint32_t outline = kBlue) {
    // The result of the draw is not passed on, so a test that reads the planes relies on the draw
    // having made a surface.
    Sprite sprite;
    sprite.colour = colour;
    sprite.textMode = mode;
    sprite.shadowColour = shadow;
    sprite.outlineColour = outline;
    sprite.text = std::string(text);
    TextDraw(slot0(), sprite, text);
    return sprite;
  }
};

// The mask's channel at (x, y) from the top: 0 opaque text, 255 transparent.
int MaskAt(const Sprite& s, int32_t x, int32_t y) {
  // The mask holds the same grey in its three colour channels, so the lowest byte speaks for all
  // of them.
  return int(*(s.surface->Row(s.surface->maskPixels, y) + x) & 0xFF);
}
uint32_t ColourAt(const Sprite& s, int32_t x, int32_t y) {
  return *(s.surface->Row(s.surface->colourPixels, y) + x);
}

// Every channel within the tolerance: the edges of a glyph are mixed from the box average.
bool Near(uint32_t pixel, uint32_t expected, int tolerance = 16) {
  // The shifts 0, 8 and 16 cover the colour channels; the top byte is not compared.
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((pixel >> shift) & 0xFF) - int((expected >> shift) & 0xFF)) > tolerance) {
      return false;
    }
  }
  return true;
}

// The bounding box of the mostly opaque mask pixels.
SurfaceRect InkBox(const Sprite& s) {
  // Starts inside out, so the first ink pixel sets all four sides. Without any ink it stays that
  // way and its width comes out negative.
  SurfaceRect box{s.width, s.height, 0, 0};
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      if (MaskAt(s, x, y) >= 128) continue;
      box.left = std::min(box.left, x);
      box.top = std::min(box.top, y);
      // Right and bottom lie one past the ink: a single pixel at x = 3 gives left 3 and right 4.
      box.right = std::max(box.right, x + 1);
      box.bottom = std::max(box.bottom, y + 1);
    }
  }
  return box;
}

TEST_F(TextFontTest, NewSlotHasTheDefaults) {
  const TextFont& font = slot0();
  EXPECT_EQ(font.record.height, 24);
  EXPECT_EQ(font.record.charSet, kFontCharSetShiftJis);
  EXPECT_EQ(font.supersamplingScale, 2);
  EXPECT_EQ(font.cellWidth, 24);
  EXPECT_EQ(font.lineHeight, 24);
  EXPECT_FALSE(font.memoryDc);
  // A number outside the slots gives null, so callers have to check before they use the font.
  EXPECT_EQ(TextFontGet(10), nullptr);
  EXPECT_EQ(TextFontGet(-1), nullptr);
}

// With a cell width of 24 each byte takes 12 pixels, so "あいう" is 6 x 12 = 72. Tags are removed
// before the bytes are counted: "あ@r(2,るび)いう" leaves the same six bytes, and "@rab" leaves two, or
// 24.
TEST_F(TextFontTest, FixedPitchMeasuresBytesWithoutTags) {
  const struct {
    std::string text;
    int32_t cx;
  } cases[] = {
      {Sjis("あいう"), 72},
      {"abc", 36},
      {Sjis("あ@r(2,るび)いう"), 72},
      {Sjis("@m(3)@r(1,x)あいう"), 72},
      {"@rab", 24},          // no parenthesis: only the tag goes
      {Sjis("a@r(る"), 12},  // unclosed: the rest goes
      {"\x82", 12},          // a lead byte at the end counts one byte
      {Sjis("　r(x)"), 72},  // the second byte of "　" is "@" but begins no tag
  };
  for (const auto& c : cases) {
    FontExtent size;
    ASSERT_TRUE(TextExtentGet(slot0(), c.text, size)) << c.text;
    EXPECT_EQ(size.cx, c.cx) << Cp932ToUtf8(c.text);
    EXPECT_EQ(size.cy, 24);
  }
  FontExtent size{7, 7};
  // Empty text is a failure, not a width of zero, so a caller has to look at the result before it
  // uses the size.
  EXPECT_FALSE(TextExtentGet(slot0(), "", size));
  EXPECT_TRUE(slot0().memoryDc);
}

TEST_F(TextFontTest, LongTextIsMeasuredWhole) {
  const std::string text(3000, 'a');
  FontExtent size;
  ASSERT_TRUE(TextExtentGet(slot0(), text, size));
  EXPECT_EQ(size.cx, 36000);
  // A cell width of 0 leaves the measuring to the font. The result must still be 3000 times one
  // letter, which a text cut short would not reach.
  slot0().cellWidth = 0;
  ASSERT_TRUE(TextExtentGet(slot0(), text, size));
  FontExtent one;
  ASSERT_TRUE(TextExtentGet(slot0(), "a", one));
  EXPECT_EQ(size.cx, 3000 * one.cx);
}

TEST_F(TextFontTest, ProportionalMeasuresWithTheFont) {
  slot0().cellWidth = 0;
  // This needs a face whose letters differ in width; in a fixed-pitch one "iii" and "WWW" would
  // measure the same.
  slot0().record.faceName = Sjis("ＭＳ Ｐゴシック");
  FontExtent i, w, tagged;
  ASSERT_TRUE(TextExtentGet(slot0(), "iii", i));
  ASSERT_TRUE(TextExtentGet(slot0(), "WWW", w));
  ASSERT_TRUE(TextExtentGet(slot0(), Sjis("WW@r(1,るび)W"), tagged));
  EXPECT_LT(i.cx, w.cx);
  EXPECT_EQ(tagged.cx, w.cx);
  EXPECT_EQ(w.cy, 24);
}

TEST_F(TextFontTest, SpriteSizeOfEachMode) {
  // Height 24 and a full-width width of 25: at 4x a full-width character is 100 x 96 and a
  // half-width one 50 x 96, which is not a multiple of 4.
  slot0().record.width = 25;
  // "A" is 50 / 4 = 12.5 sprite pixels wide. Smooth and shadow drop the half, giving 12 and 12 + 2
  // = 14, while the outline rounds it up to 13 + 2 = 15. "あ" has no half to round, so its outline
  // is 25 + 2 = 27.
  const struct {
    const char* text;
    int32_t mode;
    int32_t width;
    int32_t height;
    int32_t scale;
  } cases[] = {
      {"A", kTextModePlain, 12, 24, 1},
      {"A", kTextModeSmooth, 12, 24, 4},
      {"A", kTextModeShadow, 14, 26, 4},
      {"A", kTextModeOutline, 15, 26, 4},
      {"あ", kTextModeSmooth, 25, 24, 4},
      {"あ", kTextModeOutline, 27, 26, 4},
      {"A", 0, 12, 24, 4},  // the default mode, smooth
      {"A", 7, 12, 24, 1},  // unknown modes draw plain
  };
  for (const auto& c : cases) {
    const Sprite s = Drawn(Sjis(c.text), c.mode);
    EXPECT_EQ(s.width, c.width) << c.text << " mode " << c.mode;
    EXPECT_EQ(s.height, c.height) << c.text << " mode " << c.mode;
    EXPECT_EQ(slot0().supersamplingScale, c.scale);
    ASSERT_NE(s.surface, nullptr);
    EXPECT_EQ(s.surface->type, kSurfaceMasked);
    EXPECT_EQ(s.source.right, c.width);
    EXPECT_EQ(s.source.bottom, c.height);
  }
  // Mode 0 is resolved when the text is drawn: with the new default the same "A" grows from 12 to
  // 15.
  env().default_font_effect = kTextModeOutline;
  EXPECT_EQ(Drawn("A", 0).width, 15);
}

TEST_F(TextFontTest, ThicknessFromTheIniIsClamped) {
  slot0().record.width = 24;
  env().font_shadow_thickness = 100000;
  EXPECT_EQ(Drawn(Sjis("あ"), kTextModeShadow).width, 24 + kTextThicknessMax);
  env().font_shadow_thickness = -5;
  EXPECT_EQ(Drawn(Sjis("あ"), kTextModeShadow).width, 24);
  // Multiplied by the 4x scale this would no longer fit in 32 bits, so the limit has to apply
  // before the scaling.
  env().font_border_thickness = 1 << 30;
  EXPECT_EQ(Drawn(Sjis("あ"), kTextModeOutline).height, 24 + kTextThicknessMax);
}

// "■" fills most of its cell: the shadow and the outline show as plain offsets of its box.
class TextEffectTest : public TextFontTest {
 protected:
  void SetUp() override {
    // Has to come first, as it resets slot 0 and would undo the width set below.
    TextFontTest::SetUp();
    slot0().record.width = 24;
    // Smooth mode adds no effect, so its ink box is that of the bare glyph, and the tests look for
    // shadow and outline at offsets from it.
    square = Drawn(Sjis("■"), kTextModeSmooth);
    box = InkBox(square);
    // The tests sample the glyph's centre and pixels just off its edges, so it must not be tiny. A
    // blank glyph stops here too, since its box has a negative width.
    ASSERT_GT(box.right - box.left, 10);
    ASSERT_GT(box.bottom - box.top, 10);
  }
  Sprite square;
  SurfaceRect box;
};

TEST_F(TextEffectTest, SmoothModeColoursEverythingInTheTextColour) {
  // The colour plane is flat even where there is no ink; the glyph's shape and its smooth edges
  // are in the mask alone.
  for (int32_t y = 0; y < square.height; ++y) {
    for (int32_t x = 0; x < square.width; ++x)
      EXPECT_EQ(ColourAt(square, x, y), PixelOfColour(kRed));
  }
  EXPECT_EQ(MaskAt(square, 0, 0), 255);  // the corner of the cell is empty
}

TEST_F(TextEffectTest, ShadowLiesBelowRightInTheShadowColour) {
  env().font_shadow_thickness = 3;
  const Sprite s = Drawn(Sjis("■"), kTextModeShadow);
  const SurfaceRect ink = InkBox(s);
  EXPECT_EQ(ink.left, box.left);
  EXPECT_EQ(ink.top, box.top);
  // The shadow is the same glyph moved right and down by 3, so these two sides move while left and
  // top stay with the text.
  EXPECT_EQ(ink.right, box.right + 3);
  EXPECT_EQ(ink.bottom, box.bottom + 3);
  const int32_t cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
  EXPECT_EQ(ColourAt(s, cx, cy), PixelOfColour(kRed));
  EXPECT_EQ(ColourAt(s, box.right + 1, box.bottom + 1), PixelOfColour(kBlue));
  EXPECT_EQ(MaskAt(s, box.right + 1, box.bottom + 1), 0);
  // Left of the shadow, below the text: nothing.
  EXPECT_EQ(MaskAt(s, box.left, box.bottom + 1), 255);
}

TEST_F(TextEffectTest, OutlineIsABandOfHalfTheThicknessOnEverySide) {
  // Wide enough that the band has inner pixels clear of the glyph's smooth edge.
  constexpr int32_t kThickness = 8;
  env().font_border_thickness = kThickness;
  // Shadow and outline get different colours, so a band drawn in the shadow colour would be
  // noticed.
  const Sprite s = Drawn(Sjis("■"), kTextModeOutline, kRed, kBlue, kGreen);
  // The text sits half the thickness in; the band reaches half the thickness out of it.
  const SurfaceRect ink = InkBox(s);
  // With a thickness of 8 the text moves in by 4 and the band reaches out by 4. On the left they
  // cancel out, box.left + 4 - 4; on the right they add up to box.right + 8.
  EXPECT_EQ(ink.left, box.left);
  EXPECT_EQ(ink.top, box.top);
  EXPECT_EQ(ink.right, box.right + kThickness);
  EXPECT_EQ(ink.bottom, box.bottom + kThickness);
  const int32_t cx = (box.left + box.right) / 2 + kThickness / 2;
  const int32_t cy = (box.top + box.bottom) / 2 + kThickness / 2;
  EXPECT_EQ(ColourAt(s, cx, cy), PixelOfColour(kRed));
  // The band's inner pixels, clear of the smooth outer edge.
  for (const auto& [x, y] : {std::pair{ink.left + 1, cy},
                             {ink.right - 2, cy},
                             {cx, ink.top + 1},
                             {cx, ink.bottom - 2}}) {
    EXPECT_TRUE(Near(ColourAt(s, x, y), PixelOfColour(kGreen))) << x << "," << y;
    EXPECT_EQ(MaskAt(s, x, y), 0) << x << "," << y;
  }
}

// The mask of a smooth mode as its rules make it: black text on a white cell four times the
// sprite's size (for the outline shifted by the band and widened left and down by it), each
// 4 x 4 block averaged into a grey pixel.
std::vector<uint32_t> MaskReference(const Font& font, const Sprite& s, std::string_view text,
                                    int32_t mode, int32_t thickness) {
  const int32_t w = 4 * s.width, h = 4 * s.height, k = 4 * thickness;
  std::vector<uint32_t> cell(size_t(w * h), 0x00FFFFFF);  // rows bottom-up
  const FontBitmap bitmap{cell.data(), w, h};
  // Shadow and text are both drawn in black because the mask records just where ink lies, not
  // which of the two is on top.
  if (mode == kTextModeShadow) font.Draw(bitmap, k, k, text, 0, std::nullopt);
  font.Draw(bitmap, mode == kTextModeOutline ? k : 0, 0, text, 0, std::nullopt);
  auto at = [&](const std::vector<uint32_t>& p, int32_t x, int32_t y) {  // y from the top
    // Only the widening loops read past an edge. The border pixel they get there is already within
    // the range they search, so the minimum stays the same.
    return p[size_t((h - 1 - std::clamp(y, 0, h - 1)) * w + std::clamp(x, 0, w - 1))] & 0xFF;
  };
  if (mode == kTextModeOutline) {
    std::vector<uint32_t> across(cell.size()), down(cell.size());
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t v = 255;
        // Taking the darkest of the k pixels to the right widens the ink to the left. With k = 4,
        // ink meant for column 20 was drawn at 24 and now covers 20 to 24.
        for (int32_t d = 0; d <= k; ++d) v = std::min(v, at(cell, x + d, y));
        across[size_t((h - 1 - y) * w + x)] = v;
      }
    }
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint32_t v = 255;
        // Looks at the rows above, which widens the ink downwards. The loop has already passed
        // those rows, so writing into the plane it reads from would let ink spread further than k.
        for (int32_t d = 0; d <= k; ++d) v = std::min(v, at(across, x, y - d));
        down[size_t((h - 1 - y) * w + x)] = v * 0x010101u;
      }
    }
    cell = down;
  }
  std::vector<uint32_t> mask;
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      uint32_t sum = 0;
      // j runs through the block row by row: j % 4 is the column and j / 4 the row.
      for (int32_t j = 0; j < 16; ++j) sum += at(cell, 4 * x + j % 4, 4 * y + j / 4);
      // The division drops the fraction: 15 white pixels and a black one give 3825 / 16 = 239.
      // Rows are appended from the top, unlike those of the cell.
      mask.push_back(sum / 16 * 0x010101u);
    }
  }
  return mask;
}

TEST_F(TextFontTest, SmoothMasksFollowTheirRulesExactly) {
  slot0().record.faceName = Sjis("ＭＳ Ｐゴシック");
  for (const char* text : {"漢", "fjAVW■"}) {
    for (int32_t mode : {kTextModeSmooth, kTextModeShadow, kTextModeOutline}) {
      for (int32_t thickness : {1, 3, 7}) {
        env().font_shadow_thickness = thickness;
        env().font_border_thickness = thickness;
        const Sprite s = Drawn(Sjis(text), mode);
        // The draw has to come first, as the reference needs the slot's font at the 4x size that
        // this draw uses.
        const std::vector<uint32_t> want =
            MaskReference(*slot0().font, s, Sjis(text), mode, thickness);
        for (int32_t y = 0; y < s.height; ++y) {
          for (int32_t x = 0; x < s.width; ++x) {
            // Compares whole pixels, so the three channels must agree and the top byte must be 0.
            ASSERT_EQ(*(s.surface->Row(s.surface->maskPixels, y) + x),
                      want[size_t(y * s.width + x)])
                << text << " mode " << mode << " thickness " << thickness << " at " << x << ","
                << y;
          }
        }
      }
    }
  }
}

TEST_F(TextFontTest, ColourReferenceFollowsTheGlobalFlag) {
  env().GlobalFlag[5] = int32_t(kGreen);
  // 0x01000005 is no colour of its own but refers to GlobalFlag[5].
  Sprite s = Drawn("A", kTextModeSmooth, 0x01000005);
  s.kind = kSpriteRenderedText;
  // With the text gone, the single character is what the redraw has to work from.
  s.text.clear();
  s.character = {'A', 0};
  EXPECT_EQ(ColourAt(s, 0, 0), PixelOfColour(kGreen));
  env().GlobalFlag[5] = int32_t(kBlue);
  TextSpriteRedraw(s);
  EXPECT_EQ(ColourAt(s, 0, 0), PixelOfColour(kBlue));
  // The sprite keeps the reference and not the colour found through it; otherwise the second
  // redraw could not have followed the flag.
  EXPECT_EQ(s.colour, 0x01000005u);
  // Outside GlobalFlag: white.
  for (uint32_t colour : {0x01002710u, 0xFF00FFFFu, 0xFFFFFFFFu}) {
    EXPECT_EQ(ColourAt(Drawn("A", kTextModeSmooth, colour), 0, 0), PixelOfColour(0xFFFFFF));
  }
}

TEST_F(TextFontTest, DefaultShadowColourStandsInForMinusOne) {
  env().default_shadow_color = int32_t(kGreen);
  const Sprite s = Drawn(Sjis("■"), kTextModeShadow, kRed, 0xFFFFFFFF);
  // The last pixel lies right of and below the text's own cell, in the strip added for the shadow,
  // so the text colour cannot cover it.
  EXPECT_EQ(ColourAt(s, s.width - 1, s.height - 1), PixelOfColour(kGreen));
}

TEST_F(TextFontTest, PlainModeAlignsAtTheTopOfAnEnlargedCell) {
  // Comes from a fresh slot and is the picture the last draw must match, whatever sizes were drawn
  // in between.
  const Sprite fresh = Drawn("A", kTextModePlain);
  Drawn(Sjis("あいう漢字"), kTextModePlain);  // leaves a larger cell behind
  slot0().record.height = 12;
  Drawn("A", kTextModePlain);
  slot0().record.height = 24;
  const Sprite again = Drawn("A", kTextModePlain);
  ASSERT_EQ(again.width, fresh.width);
  ASSERT_EQ(again.height, fresh.height);
  for (int32_t y = 0; y < fresh.height; ++y) {
    for (int32_t x = 0; x < fresh.width; ++x) {
      EXPECT_EQ(MaskAt(again, x, y), MaskAt(fresh, x, y)) << x << "," << y;
    }
  }
}

TEST_F(TextFontTest, ScriptSizedFontsStayBounded) {
  // INT32_MIN is a case of its own, because its negation does not fit in 32 bits.
  for (int32_t height : {INT32_MAX, INT32_MIN, -1, 100000}) {
    slot0().record.height = height;
    slot0().record.width = height;
    EXPECT_TRUE(TextFontSurfaceCreate(slot0()));
    const Sprite s = Drawn("A", kTextModeSmooth);
    EXPECT_LE(s.height, 2 * kTextFontSizeMax) << height;  // an em height has a taller cell
  }
}

TEST_F(TextFontTest, EmptyTextLeavesTheSpriteAlone) {
  Sprite s = Drawn("A", kTextModeSmooth);
  const Surface* before = s.surface;
  EXPECT_FALSE(TextDraw(slot0(), s, ""));
  // The same address shows that the old surface was kept and not replaced by an empty one.
  EXPECT_EQ(s.surface, before);
}

TEST_F(TextFontTest, CharSetTakesTheFirstCharacter) {
  Sprite s;
  // A null text is refused before the sprite's kind is changed.
  EXPECT_FALSE(TextSpriteCharSet(s, nullptr, 1, 2, 0, kRed, 2, 0, 0));
  EXPECT_EQ(s.kind, kSpriteEnginePicture);
  const struct {
    std::string text;
    char first;
    char second;
  } cases[] = {
      {Sjis("あい"), '\x82', '\xA0'},
      {"ab", 'a', '\0'},
      {"\x82", '\x82', '\0'},  // a lead byte with nothing after it is one byte
  };
  // One sprite serves all the cases in turn, so "ab" after "あい" must also clear the second byte or
  // '\xA0' would be left in it.
  for (const auto& c : cases) {
    ASSERT_TRUE(TextSpriteCharSet(s, c.text.c_str(), 3, 4, 1, kRed, 2, kBlue, kGreen));
    EXPECT_EQ(s.character[0], c.first);
    EXPECT_EQ(s.character[1], c.second);
    EXPECT_EQ(s.kind, kSpriteRenderedText);
    EXPECT_EQ(s.x, 3);
    EXPECT_EQ(s.fontSlot, 1);
    EXPECT_NE(s.surface, nullptr);
  }
  Sprite blank;
  // Here a null text is accepted and becomes a single space, so the sprite still gets a width.
  ASSERT_TRUE(TextSpriteStringSet(blank, nullptr, 0, 0, 0, kRed, 2, 0, 0));
  EXPECT_EQ(blank.text, " ");
  EXPECT_GT(blank.width, 0);
}

// Grey glyph images kept as plain PGM files; TARN_GOLDEN_UPDATE=1 writes them anew.
std::vector<int> GoldenRead(const std::string& path, int& width, int& height) {
  std::ifstream in(path);
  std::string magic;
  int maximum = 0;
  in >> magic >> width >> height >> maximum;
  // The caller passes both sizes in as 0. A missing file leaves them so, and the vector is then
  // made without elements.
  std::vector<int> values(size_t(width * height));
  for (int& v : values) in >> v;
  // A failed read leaves the stream failed, so this one check covers a missing file, a bad header
  // and too few pixels. An empty result tells the caller that the image cannot be used.
  if (!in || magic != "P2") values.clear();
  return values;
}

void GoldenWrite(const std::string& path, const Sprite& s) {
  std::ofstream out(path);
  out << "P2\n" << s.width << " " << s.height << "\n255\n";
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) out << MaskAt(s, x, y) << (x + 1 < s.width ? " " : "\n");
  }
}

TEST_F(TextFontTest, GlyphMasksMatchTheGoldenImages) {
  slot0().record.width = 24;
  // Set here so that the stored outline does not depend on the default thickness.
  env().font_border_thickness = 4;
  const struct {
    const char* name;
    const char* text;
    int32_t mode;
  } cases[] = {
      {"plain_a", "あ", kTextModePlain},
      {"smooth_kanji", "漢", kTextModeSmooth},
      {"outline_a", "あ", kTextModeOutline},
  };
  for (const auto& c : cases) {
    const Sprite s = Drawn(Sjis(c.text), c.mode);
    const std::string path =
        std::string(TARN_SOURCE_DIR) + "/tests/graphics/golden/" + c.name + ".pgm";
    // Written before the read below, so an update run compares the sprite with its own image and
    // says nothing about whether the glyphs changed.
    if (std::getenv("TARN_GOLDEN_UPDATE") != nullptr) GoldenWrite(path, s);
    int width = 0, height = 0;
    const std::vector<int> golden = GoldenRead(path, width, height);
    ASSERT_FALSE(golden.empty()) << path;
    // These checks stop the test, because the loops index the stored values by the sprite's
    // coordinates.
    ASSERT_EQ(width, s.width) << c.name;
    ASSERT_EQ(height, s.height) << c.name;
    int worst = 0;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        worst = std::max(worst, std::abs(MaskAt(s, x, y) - golden[size_t(y * width + x)]));
      }
    }
    // The worst single pixel decides, not an average: one that is 9 of 255 grey levels off is
    // enough to fail.
    EXPECT_LE(worst, 8) << c.name;
  }
}

}  // namespace
}  // namespace tarn
