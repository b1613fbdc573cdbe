#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/edit_control.h"
#include "platform/font.h"

namespace {

// Kanji a reader might type into a name, one new one per keystroke.
constexpr char kKanji[] = "山田太郎花子佐藤鈴木高橋田中伊藤渡辺中村小林加藤吉田山本松本井上木村";

// The kana of the box's atlas.
constexpr char kKana[] =
    "ぁあぃいぅうぇえぉおかがきぎくぐけげこごさざしじすずせぜそぞただちぢっつづてでとどなにぬねの"
    "はばぱひびぴふぶぷへべぺほぼぽまみむめもゃやゅゆょよらりるれろゎわゐゑをん"
    "ァアィイゥウェエォオカガキギクグケゲコゴサザシジスズセゼソゾタダチヂッツヅテデトドナニヌネノ"
    "ハバパヒビピフブプヘベペホボポマミムメモャヤュユョヨラリルレロヮワヰヱヲンヴヵヶ";

std::vector<std::string> KanjiList() {
  std::vector<std::string> list;
  const std::string cp932 = tarn::Utf8ToCp932(kKanji);
  for (size_t pos = 0; pos < cp932.size(); pos += tarn::Cp932CharLength(cp932, pos)) {
    list.push_back(tarn::Cp932ToUtf8(cp932.substr(pos, tarn::Cp932CharLength(cp932, pos))));
  }
  return list;
}

// Draws the glyphs the box's atlas holds (ASCII, kana and the text's kanji) with our FreeType
// font: the cost the atlas is compared with. Seconds a pass.
double FontDrawSeconds(const tarn::Font& font, const std::string& kanji, int passes) {
  std::string glyphs;
  for (char c = 0x20; c < 0x7F; ++c) glyphs += c;
  glyphs += tarn::Utf8ToCp932(kKana);
  glyphs += tarn::Utf8ToCp932(kanji);
  // One row wide enough for every glyph.
  const int32_t width = font.Extent(glyphs).cx + font.height();
  std::vector<uint32_t> pixels(size_t(width) * size_t(font.height()));
  const tarn::FontBitmap target{pixels.data(), width, font.height()};
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < passes; ++i) font.Draw(target, 0, 0, glyphs, 0xFFFFFF, std::nullopt);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / passes;
}

// One keystroke that brings a new kanji into the text-input box: its atlas built again with the
// kanji and its pixels copied for the overlay. "font_draw_ratio" is that time over drawing the
// same glyphs with our FreeType font.
void AtlasKanjiAdd(benchmark::State& state) {
  const int32_t pixels = int32_t(state.range(0));
  tarn::FontRecord record;
  record.height = pixels;
  record.charSet = tarn::kFontCharSetShiftJis;
  const std::unique_ptr<tarn::Font> font = tarn::Font::Create(record);
  if (font->fileName().empty()) {
    state.SkipWithError("no face to draw with");
    return;
  }
  const std::vector<std::string> kanji = KanjiList();
  std::string text;
  size_t next = 0;
  double atlas_seconds = 0;
  int64_t keystrokes = 0;
  for (auto _ : state) {
    if (next == kanji.size()) {
      next = 0;
      text.clear();
    }
    text += kanji[next++];
    const auto start = std::chrono::steady_clock::now();
    if (tarn::EditControlAtlasBuild(font->fileName(), pixels, text) == 0) {
      state.SkipWithError("the atlas was not built");
      return;
    }
    atlas_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++keystrokes;
  }
  state.SetItemsProcessed(keystrokes);
  if (keystrokes > 0) {
    state.counters["font_draw_ratio"] =
        (atlas_seconds / double(keystrokes)) / FontDrawSeconds(*font, text, 5);
  }
}
BENCHMARK(AtlasKanjiAdd)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
