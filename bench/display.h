#pragma once

// The game window on the offscreen driver showing a benchmark scene's layers, in GDI or
// Direct3D rendering, while the object lives.

#include <benchmark/benchmark.h>

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "platform/presenter.h"
#include "scene.h"
#include "shell/game_window.h"

namespace tarn {

// The scene's layers shown by the game window while it lives.
class Display {
 public:
  Display(bool direct3d, Scene& scene) : window_(GameWindowGet()), scene_(scene) {
    UiThreadInit();
    window_.width = kWidth;
    window_.height = kHeight;
    window_.WindowCreate();
    DisplayStateGet().direct3D = direct3d;
    Direct3DDeviceCreate(window_.handle, kWidth, kHeight, false, false, false);
    Swap();
    PresenterFinishSet(true);
  }

  ~Display() {
    FrameClockStop();
    RecursiveLockGuard guard(RenderLockGet());
    Swap();
    Direct3DRelease();
    DisplayStateGet().direct3D = false;
    DisplayStateGet().gameWindow = kNoWindow;
    window_.WindowDestroy();
    UiThreadShutdown();
  }

  bool ok() const {
    return window_.handle != kNoWindow && DisplayStateGet().gameWindow != kNoWindow;
  }

  void Present() { WindowUpdateLocked(window_); }
  // The whole first frame presented; false, and the benchmark skipped, without a window.
  bool Ready(benchmark::State& state) {
    if (!ok()) {
      state.SkipWithError("no game window");
      return false;
    }
    DirtyRectAll(manager());
    Present();
    return true;
  }
  GraphicLayerManager& manager() { return *window_.layer_manager; }

 private:
  // Hands the scene's layers to the window's manager, and back.
  void Swap() {
    GraphicLayerManager& shown = *window_.layer_manager;
    std::swap(shown.first, scene_.manager.first);
    std::swap(shown.last, scene_.manager.last);
    for (GraphicLayerManager* m : {&shown, &scene_.manager}) {
      for (GraphicLayer* layer = m->first; layer != nullptr; layer = layer->next) {
        layer->manager = m;
      }
    }
  }

  GameWindow& window_;
  Scene& scene_;
};

}  // namespace tarn
