// Hover switching among 64 button areas of a 640 x 480 game window on the offscreen driver,
// against one WindowUpdateLocked of the same rectangle (the floor: what presentation costs
// anyway); and the hit test of 1000 rectangles against a plain loop over the same rectangles.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/surface_filters.h"
#include "interaction/input_area.h"
#include "platform/win_constants.h"
#include "shell/game_window.h"

namespace tarn {
namespace {

// Times mouse moves that jump between two neighbouring buttons of a grid, and beside them a
// present of those two buttons' rectangles. The second half fills an area list with overlapping
// rectangles and probes it along one row of pixels, once through the list's hit test and once by
// scanning copies of the areas. Each benchmark sets up its own fixture outside the timed loop.
constexpr int32_t kColumns = 8;
constexpr int32_t kRows = 8;
constexpr int32_t kButtonWidth = 70;
constexpr int32_t kButtonHeight = 50;

// Packs a point as a mouse message carries it, x in the low word and y in the high word: (90, 10)
// gives 10 * 65536 + 90 = 655450.
intptr_t PointOf(int32_t x, int32_t y) {
  return intptr_t(MakeLong(uint16_t(x), uint16_t(y)));
}

// 64 buttons with a normal and a hover sprite each, in one layer of the game window.
class Buttons {
 public:
  Buttons() : window_(GameWindowGet()), list_(window_) {
    UiThreadInit();
    window_.WindowCreate();
    RecursiveLockGuard guard(RenderLockGet());
    layer_ = GraphicLayerCreate(*window_.layer_manager, 1);
    layer_->visible = 1;
    SurfaceCreate(picture_, kButtonWidth * 2, kButtonHeight, 32);
    SurfaceRectFill(picture_, {0, 0, kButtonWidth, kButtonHeight}, 0x402020);
    SurfaceRectFill(picture_, {kButtonWidth, 0, kButtonWidth * 2, kButtonHeight}, 0x20A0F0);
    // Pattern 0 is the left half of the picture and pattern 1 the right half, each a single
    // record, so the pattern number is also its record's index.
    for (int32_t p = 0; p < 2; ++p) {
      picture_.animation.patternStart.push_back(p);
      picture_.animation.patternLength.push_back(1);
      picture_.animation.records.push_back(
          {p * kButtonWidth, 0, kButtonWidth, kButtonHeight, 0x7FFFFFFF, 0, 0, 0});
    }
    picture_.animation.recordCount = picture_.animation.patternCount = 2;
    for (int32_t i = 0; i < kColumns * kRows; ++i) {
      // Steps of 80 x 60 spread the grid over exactly 640 x 480; button 9, in column 1 and row 1,
      // starts at (80, 60).
      const int32_t x = (i % kColumns) * (kButtonWidth + 10);
      const int32_t y = (i / kColumns) * (kButtonHeight + 10);
      InputArea& area = *InputAreaCreate(list_, i);
      InputAreaRectSet(area, x, y, x + kButtonWidth - 1, y + kButtonHeight - 1);
      area.normal_sprite = Add(0, x, y, 1);
      area.hover_sprite = Add(1, x, y, 0);
    }
  }
  // The layer's sprites go first, under the lock, while the picture they are bound to still
  // exists: picture_ is a member and is destroyed only after this body. The inner scope releases
  // the lock before the window is destroyed.
  ~Buttons() {
    {
      RecursiveLockGuard guard(RenderLockGet());
      GraphicLayersDeleteAll(*window_.layer_manager);
    }
    window_.WindowDestroy();
    UiThreadShutdown();
  }

  void Hover(int32_t x, int32_t y) {
    InputAreaListMessage(list_, kNoWindow, WM_MOUSEMOVE, 0, PointOf(x, y));
  }
  void PresentSameRectangles() {
    DirtyRectAdd(*window_.layer_manager, 0, 0, kButtonWidth, kButtonHeight);
    DirtyRectAdd(*window_.layer_manager, 80, 0, 80 + kButtonWidth, kButtonHeight);
    WindowUpdateLocked(window_);
  }

 private:
  Sprite* Add(int32_t pattern, int32_t x, int32_t y, uint8_t visible) {
    auto sprite = std::make_unique<Sprite>();
    SpriteGraphicBind(*sprite, &picture_, pattern, x, y, 0, visible);
    // Taken before the hand-over, as the area keeps this pointer after the local unique_ptr is
    // gone; the layer must own the sprite from then on.
    Sprite* raw = sprite.get();
    SpriteAdd(*layer_, sprite);
    return raw;
  }

  GameWindow& window_;
  InputAreaList list_;
  GraphicLayer* layer_ = nullptr;
  Surface picture_;
};

void BM_HoverSwitch64(benchmark::State& state) {
  Buttons buttons;
  bool left = false;
  for (auto _ : state) {
    left = !left;
    // x = 10 lies in button 0 (0 to 69) and x = 90 in button 1 (80 to 149), so each move after the
    // first leaves one button and enters the other.
    buttons.Hover(left ? 10 : 90, 10);
  }
}
BENCHMARK(BM_HoverSwitch64)->Unit(benchmark::kMicrosecond);

void BM_PresentSameRectangles(benchmark::State& state) {
  Buttons buttons;
  for (auto _ : state) buttons.PresentSameRectangles();
}
BENCHMARK(BM_PresentSameRectangles)->Unit(benchmark::kMicrosecond);

struct Rectangles {
  InputAreaList list{GameWindowGet()};
  std::vector<InputArea> plain;
  Rectangles() {
    for (int32_t i = 0; i < 1000; ++i) {
      InputArea& area = *InputAreaCreate(list, i);
      // A fixed formula, so both benchmarks get the same rectangles: i = 20 gives 740 % 600 = 140
      // and 1060 % 440 = 180, hence (140, 180) to (170, 210).
      InputAreaRectSet(area, (i * 37) % 600, (i * 53) % 440, (i * 37) % 600 + 30,
                       (i * 53) % 440 + 30);
      plain.push_back(area);
    }
  }
};

void BM_HitTest1000(benchmark::State& state) {
  Rectangles r;
  int32_t x = 0;
  for (auto _ : state) {
    // 7 and 640 share no factor, so x visits all 640 columns before it repeats.
    x = (x + 7) % 640;
    benchmark::DoNotOptimize(InputAreaHitTest(r.list, x, 240));
  }
}
BENCHMARK(BM_HitTest1000);

void BM_PlainLoop1000(benchmark::State& state) {
  Rectangles r;
  int32_t x = 0;
  for (auto _ : state) {
    x = (x + 7) % 640;
    const InputArea* hit = nullptr;
    // No early exit: all 1000 areas are tested whatever x is, and the last match in creation order
    // wins.
    for (const InputArea& area : r.plain) {
      if (area.Contains(x, 240)) hit = &area;
    }
    benchmark::DoNotOptimize(hit);
  }
}
BENCHMARK(BM_PlainLoop1000);

}  // namespace
}  // namespace tarn
