/*
 * Runs the script commands that freeze the screen and then bring in the new picture. A hold first
 * saves the old picture, by a capture request or by composing it, and then sets the window's
 * drawing_held flag; a later start or transition ends the hold. The script thread and the drawing
 * side share the layers and the capture request, so these are touched under the render lock. A
 * pending hold in the context overrides what the script asked for, and a skipping reader gets no
 * transition at all.
 */
#include "commands/transition_commands.h"

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_load.h"
#include "interaction/mode_icon.h"
#include "platform/sync.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"

namespace tarn {

namespace {

// Milliseconds, as Sleep takes them: with the limit below, a capture is polled at most 1000 / 10 =
// 100 times.
constexpr uint32_t kCaptureWaitStep = 10;
// The frame clock may have stopped presenting; the capture is then made by the present below.
constexpr uint32_t kCaptureWaitLimit = 1000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kEffectWorkFlags = kComposeShadow | kComposeWithoutEffectLayers;
constexpr int32_t kModeHalf = 1;
constexpr int32_t kModeFull = 2;
// The transition type used to let go of a hold marked by draw_stop_pending, whatever type the
// script names.
constexpr int32_t kHeldType = 1;
constexpr int32_t kRuleTimeDefault = 1000;
constexpr int32_t kShakePeriodDefault = -1;
constexpr int32_t kShakeAmplitudeDefault = 5;

// Asks for a capture and waits until captureRequest is back to 0. The lock is held just for each
// look at the flag, not during the sleep, so the side that makes the capture can get in. Callers
// must not hold the lock themselves: it is recursive, so an outer guard would keep it taken
// throughout the wait.
void CaptureWait(GameWindow& window, GraphicLayerManager& manager) {
  {
    RecursiveLockGuard guard(RenderLockGet());
    manager.captureRequest = 1;
  }
  // While the screen is held no frame is presented, so waiting would use up the full limit. The
  // request stays set.
  if (window.drawing_held) return;
  for (uint32_t waited = 0; waited < kCaptureWaitLimit; waited += kCaptureWaitStep) {
    {
      RecursiveLockGuard guard(RenderLockGet());
      if (manager.captureRequest == 0) return;
    }
    // A pending system request ends the wait early, so that it is not delayed by up to a second.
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
    // White is what remains when the layer is hidden or has nothing above it. Otherwise the range
    // starts one above the layer itself: for layer 5 it runs from the highest number down to 6.
    SurfaceFill(layer->workImage, kWhite);
    if (layer->visible && number < kLayerNumberHighest) {
      GraphicLayersCompose(manager, layer->workImage, whole, kLayerNumberHighest, number + 1,
                           kEffectWorkFlags);
    }
  }
  GraphicLayersCompose(manager, window.spare_image, whole, kLayerNumberHighest, kLayerNumberLowest,
                       kComposeWithoutEffectLayers);
  // Marked after the composing and still under the lock, so nobody who takes the lock sees the
  // mark with a half-made image.
  TransitionSpareImageMark();
}

// While the reader skips no transition runs: the held screen is released.
bool SkippedTransition(ScriptContext& context, GameWindow& window, bool frame_wait) {
  if (!WaitSkipCheck(context)) return false;
  window.drawing_held = 0;
  if (frame_wait) FrameWait(FrameClockGet());
  return true;
}

// A running script that lets waits be skipped lets its transitions be cut short.
void CutShortAllowedSet(const ScriptContext& context, GameWindow& window) {
  const ScriptFrame* frame = context.current_frame;
  // No running frame counts as not allowed, so the flag is written on every call and no earlier
  // transition's value lingers.
  window.cut_short_allowed = frame != nullptr && frame->wait_skip_policy != 0 ? 1 : 0;
}

}  // namespace

std::unique_ptr<ScriptValue> CommandDrawStop(ScriptContext& context, ScriptArguments) {
  GameWindow& window = GameWindowGet();
  GraphicLayerManager* manager = context.layer_manager;
  if (manager == nullptr) return nullptr;
  const int32_t mode = SystemEnvironmentGet().transition_mode;
  // This wait must come before the guard further down is taken, or the capture could not be made
  // by another thread.
  if (Direct3DRendering()) {
    CaptureWait(window, *manager);
  } else if (WeatherModeGet() != 0 && (mode == kModeHalf || mode == kModeFull)) {
    SpareImageCompose(window, *manager);
  } else {
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayerWorkImagesRelease(*manager);
  }
  RecursiveLockGuard guard(RenderLockGet());
  // The update and the flag share one guard, so no other holder of the lock gets between the last
  // picture and the hold.
  WindowUpdate(window);
  window.drawing_held = 1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandDrawStart(ScriptContext& context, ScriptArguments) {
  GameWindow& window = GameWindowGet();
  if (context.draw_stop_pending) {
    // Cleared before the transition runs, so the pending hold is used up once and the next command
    // behaves normally.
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
  // A wrong count returns before anything is changed: a held screen stays held and a pending hold
  // stays pending.
  if (n != 1 && n != 2 && n != 6) return nullptr;
  GameWindow& window = GameWindowGet();
  if (context.draw_stop_pending) {
    context.draw_stop_pending = 0;
    // The script's own arguments are dropped here: (5, 300) still runs type 1 with time -1 over
    // the whole picture.
    TransitionRun(window, kHeldType, -1, nullptr);
    return nullptr;
  }
  if (SkippedTransition(context, window, !SystemEnvironmentGet().skip_draw_smooth)) return nullptr;
  CutShortAllowedSet(context, window);
  const int32_t type = arguments[0].IntegerGet();
  // -1 stands for a time not given and is passed on as it is, so TransitionRun has to deal with
  // it.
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

std::unique_ptr<ScriptValue> CommandUserTransition(ScriptContext& context,
                                                   ScriptArguments arguments) {
  const size_t n = arguments.size();
  if (n != 2 && n != 3 && n != 7) return nullptr;
  GameWindow& window = GameWindowGet();
  if (SkippedTransition(context, window, true)) return nullptr;
  CutShortAllowedSet(context, window);
  // The rule image is the command's own, for this transition only.
  Surface rule;
  const char* name = arguments[1].TextGet();
  // A null text becomes an empty name, so the loader is not handed a null pointer.
  SurfaceLoad(rule, name != nullptr ? name : "");
  const int32_t kind = arguments[0].IntegerGet();
  const int32_t time = n >= 3 ? arguments[2].IntegerGet() : kRuleTimeDefault;
  if (n == 7) {
    const TransitionRect r{arguments[3].IntegerGet(), arguments[4].IntegerGet(),
                           arguments[5].IntegerGet(), arguments[6].IntegerGet()};
    UserTransitionRun(window, kind, rule, time, &r);
  } else {
    UserTransitionRun(window, kind, rule, time, nullptr);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandEffect(ScriptContext&, ScriptArguments arguments) {
  const size_t n = arguments.size();
  if (n < 1 || n > 3) return nullptr;
  // Arguments left out take the defaults: (2) runs type 2 with period -1 and amplitude 5, and (2,
  // 40) replaces just the period.
  EffectRun(GameWindowGet(), arguments[0].IntegerGet(),
            n >= 2 ? arguments[1].IntegerGet() : kShakePeriodDefault,
            n >= 3 ? arguments[2].IntegerGet() : kShakeAmplitudeDefault);
  return nullptr;
}

}  // namespace tarn
