#include "commands/transition_commands.h"

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/surface_filters.h"
#include "interaction/mode_icon.h"
#include "platform/sync.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"

namespace tarn {

namespace {

constexpr uint32_t kCaptureWaitStep = 10;
// The frame clock may have stopped presenting; the capture is then made by the present below.
constexpr uint32_t kCaptureWaitLimit = 1000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kEffectWorkFlags = kComposeShadow | kComposeWithoutEffectLayers;
constexpr int32_t kModeHalf = 1;
constexpr int32_t kModeFull = 2;
constexpr int32_t kHeldType = 1;

void CaptureWait(GameWindow& window, GraphicLayerManager& manager) {
  {
    RecursiveLockGuard guard(RenderLockGet());
    manager.captureRequest = 1;
  }
  if (window.drawing_held) return;
  for (uint32_t waited = 0; waited < kCaptureWaitLimit; waited += kCaptureWaitStep) {
    {
      RecursiveLockGuard guard(RenderLockGet());
      if (manager.captureRequest == 0) return;
    }
    if (SystemRequestPending(SystemEnvironmentGet())) return;
    Sleep(kCaptureWaitStep);
  }
}

// Each effect layer's work image gets what lies above it; the spare image the picture without
// the effect layers, for the timed fade to start from.
void SpareImageCompose(GameWindow& window, GraphicLayerManager& manager) {
  RecursiveLockGuard guard(RenderLockGet());
  const SurfaceRect whole{0, 0, window.width, window.height};
  for (int32_t number : EffectLayerTable()) {
    if (number == kEffectLayerNone) continue;
    GraphicLayer* layer = GraphicLayerFind(manager, number);
    if (layer == nullptr) continue;
    SurfaceFill(layer->workImage, kWhite);
    if (layer->visible && number < kLayerNumberHighest) {
      GraphicLayersCompose(manager, layer->workImage, whole, kLayerNumberHighest, number + 1,
                           kEffectWorkFlags);
    }
  }
  GraphicLayersCompose(manager, window.spare_image, whole, kLayerNumberHighest, kLayerNumberLowest,
                       kComposeWithoutEffectLayers);
  TransitionSpareImageMark();
}

}  // namespace

std::unique_ptr<ScriptValue> CommandDrawStop(ScriptContext& context, ScriptArguments) {
  GameWindow& window = GameWindowGet();
  GraphicLayerManager* manager = context.layer_manager;
  if (manager == nullptr) return nullptr;
  const int32_t mode = SystemEnvironmentGet().transition_mode;
  if (Direct3DRendering()) {
    CaptureWait(window, *manager);
  } else if (WeatherModeGet() != 0 && (mode == kModeHalf || mode == kModeFull)) {
    SpareImageCompose(window, *manager);
  } else {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayerWorkImagesRelease(*manager);
  }
  RecursiveLockGuard guard(RenderLockGet());
  WindowUpdate(window);
  window.drawing_held = 1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandDrawStart(ScriptContext& context, ScriptArguments) {
  GameWindow& window = GameWindowGet();
  if (context.draw_stop_pending) {
    context.draw_stop_pending = 0;
    TransitionRun(window, kHeldType, -1, nullptr);
    return nullptr;
  }
  window.drawing_held = 0;
  FrameWait(FrameClockGet());
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTransition(ScriptContext& context, ScriptArguments arguments) {
  const size_t n = arguments.size();
  if (n != 1 && n != 2 && n != 6) return nullptr;
  GameWindow& window = GameWindowGet();
  if (context.draw_stop_pending) {
    context.draw_stop_pending = 0;
    TransitionRun(window, kHeldType, -1, nullptr);
    return nullptr;
  }
  if (WaitSkipCheck(context)) {
    window.drawing_held = 0;
    if (!SystemEnvironmentGet().skip_draw_smooth) FrameWait(FrameClockGet());
    return nullptr;
  }
  const ScriptFrame* frame = context.current_frame;
  window.cut_short_allowed = frame != nullptr && frame->wait_skip_policy != 0 ? 1 : 0;
  const int32_t type = arguments[0].IntegerGet();
  const int32_t time = n >= 2 ? arguments[1].IntegerGet() : -1;
  if (n == 6) {
    const TransitionRect r{arguments[2].IntegerGet(), arguments[3].IntegerGet(),
                           arguments[4].IntegerGet(), arguments[5].IntegerGet()};
    TransitionRun(window, type, time, &r);
  } else {
    TransitionRun(window, type, time, nullptr);
  }
  return nullptr;
}

}  // namespace tarn
