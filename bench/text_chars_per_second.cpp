/*
 * Times laying out one full page of text in each text mode and prints how much slower each mode is
 * than plain. TextPage refills the same layer on every iteration, and PrintRatios then looks the
 * times up by benchmark name.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "graphics/graphic_layer_manager.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "median_reporter.h"
#include "platform/cp932.h"
#include "shell/system_environment.h"

namespace {

// 69 full-width characters: three lines of the text window, to the page-full signal.
constexpr char kPage[] =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした"
    "所でニャーニャー泣いていた事だけは記憶している。";

// Indexed directly by the text mode's value, so the order must follow the kTextMode constants.
constexpr const char* kModeNames[] = {"", "plain", "smooth", "shadow", "outline"};

// One page laid out character by character in the text window, as skip mode does it.
void TextPage(benchmark::State& state) {
  tarn::SystemEnvironmentInitialize(tarn::SystemEnvironmentGet(), nullptr);
  tarn::TextFont& font = *tarn::TextFontGet(0);
  tarn::TextFontInit(font);
  font.record.width = 24;
  const std::string page = tarn::Utf8ToCp932(kPage);
  tarn::GraphicLayerManager manager;
  tarn::GraphicLayer* layer = tarn::GraphicLayerCreate(manager, tarn::kTextWindowLayer);
  layer->textArea = {10, 5, 586, 78};
  layer->textMode = int32_t(state.range(0));
  int64_t characters = 0;
  for (auto _ : state) {
    tarn::TextSpritesClear(*layer);
    // Steps by whole CP932 characters: a full-width one takes two bytes, so pos runs 0, 2, 4.
    for (size_t pos = 0; pos < page.size(); pos += tarn::Cp932CharLength(page, pos)) {
      tarn::TextCharPutDefault(*layer, page.c_str() + pos);
      ++characters;
    }
    // A page that stays short of full would be less work than the figures claim, so it counts as
    // an error.
    if (layer->pageFull != 1) state.SkipWithError("the page did not fill");
  }
  state.SetItemsProcessed(characters);
  state.SetLabel(kModeNames[state.range(0)]);
}
BENCHMARK(TextPage)
    ->Arg(tarn::kTextModePlain)
    ->Arg(tarn::kTextModeSmooth)
    ->Arg(tarn::kTextModeShadow)
    ->Arg(tarn::kTextModeOutline)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void PrintRatios(const tarn::MedianReporter& times) {
  // The key must match the registered name, function plus argument; renaming TextPage or naming
  // its argument would break the lookup.
  const double plain = times.Time("TextPage/" + std::to_string(tarn::kTextModePlain));
  std::printf("\n%-10s %12s\n", "mode", "mode/plain");
  for (int32_t mode = tarn::kTextModePlain; mode <= tarn::kTextModeOutline; ++mode) {
    std::printf("%-10s %12.2f\n", kModeNames[mode],
                times.Time("TextPage/" + std::to_string(mode)) / plain);
  }
}

}  // namespace

int main(int argc, char** argv) {
  return tarn::RunWithRatios(argc, argv, PrintRatios);
}
