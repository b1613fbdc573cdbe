// From a right click on the 640 x 480 game window (offscreen driver) to the first present of a
// frame that shows the popup menu, against one present of that same frame in the same run: the
// counter "ratio" says how many presents opening the menu costs.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface_filters.h"
#include "platform/popup_menu.h"
#include "platform/ui_test_seam.h"
#include "platform/win_constants.h"
#include "platform/window_system.h"
#include "shell/game_window.h"
#include "shell/window_waiter.h"

namespace tarn {
namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kPresentMessage = WM_APP + 60;

// Waits for the menu loop and, once the menu's first frame is built, presents it, timing that
// present, then closes the menu with Escape.
class MenuFramePresenter : public WindowWaiter {
 public:
  explicit MenuFramePresenter(GameWindow& window) : window_(window) {}

  void WaiterMessage(WindowHandle handle, uint32_t message, uintptr_t, intptr_t) override {
    if (message == WM_ENTERMENULOOP) {
      // Served by the menu's own loop, after its first frame.
      MessagePost(handle, kPresentMessage, 0, 0);
      return;
    }
    if (message != kPresentMessage) return;
    const Clock::time_point before = Clock::now();
    WindowPresent(window_, nullptr);
    presented_at = Clock::now();
    present_time += presented_at - before;
    presented = true;
    TestKeyPush(handle, "Escape", true);
    TestKeyPush(handle, "Escape", false);
  }

  bool presented = false;
  Clock::time_point presented_at;
  Clock::duration present_time{};

 private:
  GameWindow& window_;
};

void BM_RightClickToTheMenusFirstFrame(benchmark::State& state) {
  unsetenv("TARN_POPUPMENU");
  PopupMenuQueueReset();
  UiThreadInit();
  GameWindow& window = GameWindowGet();
  window.WindowCreate();
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* layer = GraphicLayerCreate(*window.layer_manager, 1);
    layer->visible = 1;
    SurfaceCreate(layer->image, window.width, window.height, 32);
    SurfaceRectFill(layer->image, {0, 0, window.width, window.height}, 0x604020);
  }
  WindowShow(window, true);
  MenuFramePresenter presenter(window);
  WindowWaiterAdd(window, &presenter);
  Clock::duration opening{};
  int64_t menus = 0;
  for (auto _ : state) {
    presenter.presented = false;
    const Clock::time_point start = Clock::now();
    TestMouseButtonPush(window.handle, 3, 200, 150, true);
    TestMouseButtonPush(window.handle, 3, 200, 150, false);
    while (!presenter.presented) TestEventFence();
    // The menu has closed too: the fence was reached only after its loop ended.
    const Clock::duration taken = presenter.presented_at - start;
    state.SetIterationTime(std::chrono::duration<double>(taken).count());
    opening += taken;
    ++menus;
  }
  WindowWaiterRemove(window, &presenter);
  if (menus > 0) {
    const double present = std::chrono::duration<double>(presenter.present_time).count() / menus;
    const double open = std::chrono::duration<double>(opening).count() / menus;
    state.counters["present_us"] = present * 1e6;
    state.counters["ratio"] = present > 0 ? open / present : 0;
  }
  {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayersDeleteAll(*window.layer_manager);
  }
  window.WindowDestroy();
  UiThreadShutdown();
}
BENCHMARK(BM_RightClickToTheMenusFirstFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tarn
