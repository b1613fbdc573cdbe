// One page step of the history viewer in a history window over 999 recorded pages (the pages
// above cleared, the shown ones built and clipped, the rest cleared, the frame composed and
// presented), against one WindowUpdateLocked of the same screen: the ratio is what paging adds to
// presenting the history window.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface_filters.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "interaction/history.h"
#include "interaction/history_viewer.h"
#include "interaction/input_area.h"
#include "platform/cp932.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {
namespace {

constexpr int32_t kHistoryLayer = 12;
constexpr int32_t kPages = 999;
// Three lines of the text window.
constexpr char kPage[] =
    "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした"
    "所でニャーニャー泣いていた事だけは記憶している。";

// The game window with the text window, a 560 x 400 history window over it and a full ring of
// pages recorded from the text window, every third with a voice.
class HistoryScene {
 public:
  HistoryScene() : window_(GameWindowGet()), list_(window_) {
    UiThreadInit();
    SystemEnvironment& environment = SystemEnvironmentGet();
    SystemEnvironmentInitialize(environment, nullptr);
    environment.default_text_window_group_count = 1;
    environment.default_text_window_group[0] = kTextWindowLayer;
    TextFontInit(*TextFontGet(0));
    window_.WindowCreate();
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayerManager& manager = *window_.layer_manager;
    context_.layer_manager = &manager;
    GraphicLayer* text = GraphicLayerCreate(manager, kTextWindowLayer);
    text->textArea = {10, 5, 586, 78};
    TextCursorHome(*text);
    const std::string page = Utf8ToCp932(kPage);
    for (size_t pos = 0; pos < page.size(); pos += Cp932CharLength(page, pos)) {
      TextCharPutDefault(*text, page.c_str() + pos);
    }
    const int32_t number = kTextWindowLayer;
    HistoryEntryRecord(context_, 1, &number);
    HistoryRing& ring = context_.history;
    for (int32_t i = 1; i < kPages; ++i) ring.entries[size_t(i)] = ring.entries[0];
    for (int32_t i = 0; i < kPages; i += 3) ring.entries[size_t(i)].voice_text = "v.wav";
    ring.end = kPages;
    history_ = GraphicLayerCreate(manager, kHistoryLayer);
    GraphicLayerMove(*history_, 40, 40);
    SurfaceCreate(history_->image, 560, 400, 32);
    SurfaceRectFill(history_->image, {0, 0, 560, 400}, 0x102040);
    history_->textArea = {10, 10, 550, 390};
    history_->visible = 1;
    pages_.resize(kPages);
  }
  ~HistoryScene() {
    {
      RecursiveLockGuard guard(RenderLockGet());
      for (HistoryPage& page : pages_) HistoryPageClear(page, list_);
      GraphicLayersDeleteAll(*window_.layer_manager);
    }
    window_.WindowDestroy();
    UiThreadShutdown();
  }

  // The list from `top` on, as the viewer draws it after a step.
  void Step(int32_t top) {
    {
      RecursiveLockGuard guard(RenderLockGet());
      for (int32_t p = 0; p < top; ++p) HistoryPageClear(pages_[size_t(p)], list_);
      const int32_t height = history_->textArea.bottom - history_->textArea.top;
      int32_t used = 0;
      int32_t shown_last = top;
      for (int32_t p = top; p < kPages && used <= height; ++p) {
        HistoryPage& page = pages_[size_t(p)];
        HistoryPageBuild(page, context_.history.entries[size_t(p)], used, context_, *history_,
                         kColourDefault, kColourDefault, list_, 10000 + p, true, true);
        HistoryPageClip(page, history_->textArea, history_->x, history_->y);
        used += page.rect.bottom;
        shown_last = p;
      }
      for (int32_t p = shown_last + 1; p < kPages; ++p) HistoryPageClear(pages_[size_t(p)], list_);
    }
    Present();
  }
  void Present() {
    {
      RecursiveLockGuard guard(RenderLockGet());
      DirtyRectAll(*window_.layer_manager);
    }
    WindowUpdateLocked(window_);
  }
  bool ok() const { return window_.handle != kNoWindow; }

 private:
  GameWindow& window_;
  InputAreaList list_;
  ScriptContext context_;
  GraphicLayer* history_ = nullptr;
  std::vector<HistoryPage> pages_;
};

void BM_HistoryPageStep(benchmark::State& state) {
  HistoryScene scene;
  if (!scene.ok()) {
    state.SkipWithError("no game window");
    return;
  }
  int32_t top = 500;
  for (auto _ : state) {
    top = top == 500 ? 501 : 500;
    scene.Step(top);
  }
}
BENCHMARK(BM_HistoryPageStep)->Unit(benchmark::kMicrosecond);

void BM_HistoryWindowPresent(benchmark::State& state) {
  HistoryScene scene;
  if (!scene.ok()) {
    state.SkipWithError("no game window");
    return;
  }
  scene.Step(500);
  for (auto _ : state) scene.Present();
}
BENCHMARK(BM_HistoryWindowPresent)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarn
