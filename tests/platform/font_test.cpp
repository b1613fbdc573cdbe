#include "platform/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/cp932.h"

namespace tarn {
namespace {

FontRecord Japanese(std::string_view faceUtf8, int32_t height, int32_t width = 0) {
  FontRecord record;
  record.faceName = Utf8ToCp932(faceUtf8);
  record.height = height;
  record.width = width;
  record.charSet = kFontCharSetShiftJis;
  return record;
}

std::string FileStem(const Font& font) {
  if (font.fileName().empty()) return "";
  return std::filesystem::canonical(font.fileName()).filename().string();
}

TEST(FontTest, WindowsJapaneseFacesResolveToIpaFonts) {
  const struct {
    const char* face;
    const char* file;
  } cases[] = {
      {"ＭＳ ゴシック", "ipag.ttf"}, {"MS Gothic", "ipag.ttf"},
      {"ms gothic", "ipag.ttf"},     {"ＭＳ Ｐゴシック", "ipagp.ttf"},
      {"MS PGothic", "ipagp.ttf"},   {"ＭＳ 明朝", "ipam.ttf"},
      {"MS Mincho", "ipam.ttf"},     {"ＭＳ Ｐ明朝", "ipamp.ttf"},
      {"メイリオ", "ipagp.ttf"},     {"", "ipag.ttf"},
      {"No Such Face", "ipag.ttf"},
  };
  for (const auto& c : cases) {
    auto font = Font::Create(Japanese(c.face, 24));
    EXPECT_EQ(FileStem(*font), c.file) << c.face;
  }
}

TEST(FontTest, LatinFaceWithoutKanaGivesWayToJapaneseOnlyForShiftJis) {
  FontRecord record = Japanese("DejaVu Sans", 24);
  EXPECT_EQ(FileStem(*Font::Create(record)), "ipag.ttf");
  record.charSet = 0;
  EXPECT_EQ(FileStem(*Font::Create(record)), "DejaVuSans.ttf");
}

TEST(FontTest, CoverageOfKanaKanjiFullWidthAndHalfWidth) {
  auto font = Font::Create(Japanese("MS Gothic", 24));
  for (char32_t c : {U'あ', U'ア', U'漢', U'Ａ', U'ｱ', U'A', U'、', U'■'}) {
    EXPECT_TRUE(font->Covers(c)) << uint32_t(c);
  }
  EXPECT_FALSE(font->Covers(U'\U0001F600'));
}

TEST(FontTest, MetricsOfCellHeightAndHalfWidthWidth) {
  // A cell height of 24 with the width of a half-width character set to 12: full-width
  // characters (kana, kanji, full-width letters) advance 24, half-width ones 12.
  auto font = Font::Create(Japanese("MS Gothic", 24, 12));
  EXPECT_EQ(font->height(), 24);
  EXPECT_GT(font->ascent(), 12);
  EXPECT_LT(font->ascent(), 24);
  const struct {
    const char* text;
    int32_t cx;
  } cases[] = {
      {"あ", 24}, {"漢", 24}, {"Ａ", 24}, {"ｱ", 12}, {"A", 12}, {"あいう", 72}, {"AB", 24}, {"", 0},
  };
  for (const auto& c : cases) {
    const FontExtent extent = font->Extent(Utf8ToCp932(c.text));
    EXPECT_EQ(extent.cx, c.cx) << c.text;
    EXPECT_EQ(extent.cy, 24) << c.text;
  }
  // Without a width the face's own proportions hold: half-width is half of full-width.
  auto natural = Font::Create(Japanese("MS Gothic", 96));
  const int32_t full = natural->Extent(Utf8ToCp932("あ")).cx;
  EXPECT_NEAR(natural->Extent("A").cx * 2, full, 1);
  EXPECT_GT(full, 80);
  // A proportional face gives narrow letters their own width.
  auto proportional = Font::Create(Japanese("MS PGothic", 96));
  EXPECT_LT(proportional->Extent("i").cx, proportional->Extent("W").cx);
}

TEST(FontTest, NegativeHeightIsTheEmHeight) {
  auto font = Font::Create(Japanese("MS Gothic", -96));
  EXPECT_EQ(font->Extent(Utf8ToCp932("あ")).cx, 96);
  EXPECT_GT(font->height(), 96);
}

// The Windows faces have no internal leading: a cell height is their em, so full-width characters
// fill the cell. The IPA faces named as such keep their own leading.
TEST(FontTest, WindowsFacesTakeTheCellHeightAsTheirEm) {
  for (const char* face : {"MS Gothic", "ＭＳ 明朝", "ms pgothic", ""}) {
    EXPECT_EQ(Font::Create(Japanese(face, 24))->Extent(Utf8ToCp932("漢")).cx, 24) << face;
  }
  auto ipa = Font::Create(Japanese("IPAGothic", 24));
  EXPECT_LT(ipa->Extent(Utf8ToCp932("漢")).cx, 24);
  EXPECT_EQ(ipa->Extent(Utf8ToCp932("漢")).cy, 24);
}

// A bottom-up bitmap read from the top.
struct Bitmap {
  Bitmap(int32_t w, int32_t h, uint32_t fill) : width(w), height(h), pixels(size_t(w * h), fill) {}
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t((height - 1 - y) * width + x)]; }
  FontBitmap view() { return {pixels.data(), width, height}; }
  int32_t width;
  int32_t height;
  std::vector<uint32_t> pixels;
};

TEST(FontTest, DrawBlendsGreyLevelsInsideTheCell) {
  auto font = Font::Create(Japanese("MS Gothic", 24, 12));
  Bitmap bitmap(40, 30, 0x00FFFFFF);
  font->Draw(bitmap.view(), 4, 3, Utf8ToCp932("あ"), 0x00000000, std::nullopt);
  int black = 0, grey = 0;
  for (int32_t y = 0; y < bitmap.height; ++y) {
    for (int32_t x = 0; x < bitmap.width; ++x) {
      const uint32_t p = bitmap.at(x, y);
      if (p == 0x00FFFFFF) continue;
      EXPECT_TRUE(x >= 4 && x < 28 && y >= 3 && y < 27) << x << "," << y;
      EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);  // grey: every channel alike
      (p == 0 ? black : grey) += 1;
    }
  }
  EXPECT_GT(black, 20);
  EXPECT_GT(grey, 10);
}

// Black on white leaves 255 - coverage in every channel; over any background each channel is
// then below + (text - below) x coverage / 255, truncated toward zero, fourth byte kept.
TEST(FontTest, DrawBlendsEveryChannelExactlyOverAnyBackground) {
  // Solid runs (the square) as well as edges and holes.
  auto font = Font::Create(Japanese("MS Gothic", 96, 48));
  const std::string text = Utf8ToCp932("■漢g");
  Bitmap coverage(251, 99, 0x00FFFFFF);
  font->Draw(coverage.view(), 3, 1, text, 0, std::nullopt);
  std::mt19937 rng(31);
  for (uint32_t colour : {0x00000000u, 0x00FFFFFFu, 0x003A9FC2u, 0x00C2019Fu}) {
    Bitmap bitmap(251, 99, 0);
    for (uint32_t& p : bitmap.pixels) p = rng();
    const std::vector<uint32_t> below = bitmap.pixels;
    font->Draw(bitmap.view(), 3, 1, text, colour, std::nullopt);
    for (size_t i = 0; i < below.size(); ++i) {
      const int32_t c = 255 - int32_t(coverage.pixels[i] & 0xFF);
      uint32_t want = below[i] & 0xFF000000u;
      for (int shift = 0; shift < 24; shift += 8) {
        const int32_t b = int32_t((below[i] >> shift) & 0xFF);
        const int32_t a = int32_t((colour >> shift) & 0xFF);
        want |= uint32_t(b + (a - b) * c / 255) << shift;
      }
      ASSERT_EQ(bitmap.pixels[i], want) << i << " " << colour;
    }
  }
}

// The grey form gives the colour form's bytes: glyphs of a proportional face that overlap each
// other and a second drawing, over any grey levels, clipped on every side, in rows padded past
// the width.
TEST(FontTest, DrawBlackGivesDrawsLevelsInOneChannel) {
  auto font = Font::Create(Japanese("MS PGothic", 40));
  const std::string text = Utf8ToCp932("fjAVW漢■");
  constexpr int32_t kWidth = 150, kHeight = 37;
  constexpr size_t kStride = 176;
  std::mt19937 rng(7);
  std::vector<uint8_t> grey(kStride * kHeight);
  for (uint8_t& v : grey) v = uint8_t(rng());
  Bitmap colour(kWidth, kHeight, 0);
  for (int32_t r = 0; r < kHeight; ++r) {
    for (int32_t x = 0; x < kWidth; ++x)
      colour.pixels[size_t(r * kWidth + x)] = grey[r * kStride + x] * 0x010101u;
  }
  const std::vector<uint8_t> before = grey;
  for (const auto& [x, y] : {std::pair{-5, -3}, std::pair{9, 6}}) {
    font->DrawBlack({grey.data(), kWidth, kHeight, kStride}, x, y, text);
    font->Draw(colour.view(), x, y, text, 0, std::nullopt);
  }
  int changed = 0;
  for (int32_t r = 0; r < kHeight; ++r) {
    for (int32_t x = 0; x < kWidth; ++x) {
      const uint32_t want = colour.pixels[size_t(r * kWidth + x)];
      ASSERT_EQ(grey[r * kStride + x] * 0x010101u, want) << x << "," << r;
      changed += grey[r * kStride + x] != before[r * kStride + x];
    }
  }
  EXPECT_GT(changed, 500);
  for (int32_t r = 0; r < kHeight; ++r) {
    EXPECT_TRUE(std::equal(before.begin() + r * kStride + kWidth,
                           before.begin() + (r + 1) * kStride,
                           grey.begin() + r * kStride + kWidth));
  }
}

TEST(FontTest, DrawWithBackgroundFillsTheExtentAndClipsAtTheEdges) {
  auto font = Font::Create(Japanese("MS Gothic", 24, 12));
  Bitmap bitmap(30, 20, 0x00123456);
  // Partly outside on every side: nothing outside the bitmap is touched.
  font->Draw(bitmap.view(), -6, -5, Utf8ToCp932("あい"), 0x000000FF, 0x0000FF00);
  EXPECT_EQ(bitmap.at(29, 0), 0x0000FF00u);   // inside the 48 x 24 extent
  EXPECT_EQ(bitmap.at(29, 18), 0x0000FF00u);  // row 18 is the extent's last (-5 + 24 - 1)
  EXPECT_EQ(bitmap.at(29, 19), 0x00123456u);
  Bitmap far(8, 8, 0x00123456);
  font->Draw(far.view(), 100, 100, Utf8ToCp932("あ"), 0, 0x00FFFFFF);
  font->Draw(far.view(), -100, -100, Utf8ToCp932("あ"), 0, 0x00FFFFFF);
  for (uint32_t p : far.pixels) EXPECT_EQ(p, 0x00123456u);
}

TEST(FontTest, BoldIsWider) {
  FontRecord record = Japanese("MS Gothic", 48);
  auto normal = Font::Create(record);
  record.weight = 700;
  auto bold = Font::Create(record);
  EXPECT_GT(bold->Extent("AAAA").cx, normal->Extent("AAAA").cx);
}

}  // namespace
}  // namespace tarn
