/*
 * Starts, changes and stops the animations of graphic layers and the snow and petal effects. The
 * scroll commands do not run an animation themselves: under the render lock they store a target, a
 * speed and a mode in the GraphicLayer and return. A time of zero or less has no speed, so where
 * there is a target it is taken at once. The wait commands poll those same fields, taking the lock
 * anew for each look, until the listed layers are at rest. The weather commands fill the shared
 * WeatherState and effect-layer table, and set the mode last.
 */
#include "commands/graphic_animation_commands.h"

#include <algorithm>
#include <cmath>

#include "commands/graphic_command_support.h"
#include "commands/text_window_commands.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"
#include "graphics/surface_load.h"
#include "graphics/weather.h"
#include "interaction/mode_icon.h"
#include "platform/sync.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

// Values of moveMode, next to the 0 of a layer at rest. Only kMoveToBound counts as running for
// the scroll wait, since a loop has no end to wait for.
constexpr int32_t kMoveToBound = 1;
constexpr int32_t kMoveLoop = 2;
// Values of rotateMode, where 0 again means at rest.
constexpr int32_t kRotateToTarget = 1;
constexpr int32_t kRotateLoop = 2;
// Scripts give scales in thousandths, so 1500 is a scale of 1.5; the same factor turns pixels per
// second into pixels per millisecond.
constexpr double kPerMille = 0.001;
constexpr size_t kEffectLayersMax = kEffectLayerCount;
// The layer waits look every 100 ms, in slices that end at a request.
constexpr uint32_t kLayerWaitPoll = 100;
constexpr uint32_t kLayerWaitSlice = 10;
// The frame's wait-skip policy under which a skipping reader ends the waits.
constexpr int32_t kWaitSkipPolicyEnds = 2;

// The bounds of a scroll to `target` from `from`: from the target to just past the start.
void BoundsToward(double from, int32_t target, int32_t& low, int32_t& high) {
  // From 50 to 10 the bounds are 10 and 51, from 10 to 50 they are 10 and 50. The start is kept in
  // 64 bits so that adding 1 cannot overflow before the result is saturated.
  const int64_t start = PixelTrunc(from);
  if (start >= target) {
    low = target;
    high = Int32Saturate(start + 1);
  } else {
    low = Int32Saturate(start);
    high = target;
  }
}

// Ends a move where the layer stands; position and bounds stay as they are.
void MoveStop(GraphicLayer& layer) {
  layer.moveMode = 0;
  layer.moveSpeedX = 0.0;
  layer.moveSpeedY = 0.0;
}

// (g, t, x, y) and (g, t, d, x, y): toward (x, y), at the speed that gets there in t or at |d|
// pixels per t.
void ScrollToTarget(GraphicLayer& layer, ScriptArguments arguments) {
  const bool by_distance = arguments.size() == 5;
  const double t = ArgumentInteger(arguments, 1);
  const int32_t x = ArgumentInteger(arguments, by_distance ? 3 : 2);
  const int32_t y = ArgumentInteger(arguments, by_distance ? 4 : 3);
  const double dx = x - layer.x;
  const double dy = y - layer.y;
  // Also keeps the distance below from being zero when it divides.
  if (dx == 0.0 && dy == 0.0) return;
  // The old move is stopped before the jump, so its speed cannot carry the layer away from the
  // target again.
  if (t <= 0.0) {
    MoveStop(layer);
    GraphicLayerMove(layer, x, y);
    return;
  }
  double scale = 1.0 / t;
  if (by_distance) {
    const double d = std::fabs(double(ArgumentInteger(arguments, 2)));
    // The direction is brought to length d / t. From (0, 0) to (300, 400) the distance is 500;
    // with t = 1000 and d = 100 the scale is 0.0002 and the speeds are 0.06 and 0.08, together 0.1
    // per unit of t.
    scale = d / std::sqrt(dx * dx + dy * dy) / t;
  }
  layer.moveSpeedX = dx * scale;
  layer.moveSpeedY = dy * scale;
  BoundsToward(layer.x, x, layer.moveBounds.left, layer.moveBounds.right);
  BoundsToward(layer.y, y, layer.moveBounds.top, layer.moveBounds.bottom);
  layer.moveMode = kMoveToBound;
}

// (g, vx, vy, bounds) with speeds in pixels per second, or (g, t, dx, dy, bounds).
void ScrollWithinBounds(GraphicLayer& layer, ScriptArguments arguments, int32_t mode) {
  double vx;
  double vy;
  // Both forms end up in pixels per millisecond when t is in milliseconds: a vx of 200 per second
  // becomes 0.2, and a dx of 100 in a t of 2000 becomes 0.05.
  if (arguments.size() == 7) {
    vx = ArgumentInteger(arguments, 1) * kPerMille;
    vy = ArgumentInteger(arguments, 2) * kPerMille;
  } else {
    const double t = ArgumentInteger(arguments, 1);
    if (t <= 0.0) return;  // no target to take at once
    vx = ArgumentInteger(arguments, 2) / t;
    vy = ArgumentInteger(arguments, 3) / t;
  }
  // The bounds are the last four arguments in both forms, starting at index 3 of seven or index 4
  // of eight.
  const size_t b = arguments.size() - 4;
  layer.moveSpeedX = vx;
  layer.moveSpeedY = vy;
  layer.moveBounds = {ArgumentInteger(arguments, b), ArgumentInteger(arguments, b + 1),
                      ArgumentInteger(arguments, b + 2), ArgumentInteger(arguments, b + 3)};
  layer.moveMode = mode;
}

// The layer named by the first argument, or null.
GraphicLayer* FirstArgumentLayer(ScriptContext& context, ScriptArguments arguments) {
  // Callers take the render lock before this call and hold it as long as they use the pointer.
  if (arguments.empty()) return nullptr;
  return ContextLayerFind(context, arguments[0].IntegerGet());
}

// The effect-layer table from the arguments from `first` on; the first ten count. Missing
// layers are made.
void EffectLayersTake(ScriptContext& context, ScriptArguments arguments, size_t first) {
  auto& table = EffectLayerTable();
  // Emptied first, so that a shorter list leaves no layers of the previous effect in the table.
  table.fill(kEffectLayerNone);
  // The subtraction is unsigned, so callers must have checked that there are more than `first`
  // arguments. They must also have checked layer_manager, which is used here without a test.
  const size_t count = std::min(arguments.size() - first, kEffectLayersMax);
  for (size_t n = 0; n < count; ++n) {
    const int32_t number = ArgumentInteger(arguments, first + n);
    table[n] = number;
    if (ContextLayerFind(context, number) == nullptr) {
      GraphicLayerCreate(*context.layer_manager, number);
    }
  }
}

void WeatherStart(WeatherState& weather, int32_t mode, int32_t interval) {
  // Below 1 ms the spawn count would never catch up.
  weather.spawnInterval = std::max(interval, 1);
  // The timer starts from zero, so no time left over from an earlier effect counts towards the
  // first spawn.
  weather.spawnTimer = 0;
  weather.mode = mode;
}

// Turns at a constant speed from the present angle: from 30 to 90 in 600 is 0.1 per unit of time.
// The plain difference is used, not the shorter way round, so 350 to 10 turns back through 340
// degrees. With no time to spend the layer ends at rest on the target, even if a loop was asked
// for.
void RotateTo(GraphicLayer& layer, int32_t target, double time, int32_t mode) {
  if (time <= 0.0) {
    layer.angle = target;
    layer.rotateMode = 0;
    layer.rotateSpeed = 0.0;
    layer.rotateTarget = target;
    GraphicLayerInvalidate(layer);
    return;
  }
  layer.rotateTarget = target;
  layer.rotateSpeed = (target - layer.angle) / time;
  layer.rotateMode = mode;
}

// Leaves the angle alone, so a turning layer stays as it is at this moment.
void RotationStop(GraphicLayer& layer) {
  layer.rotateMode = 0;
  layer.rotateSpeed = 0.0;
  layer.rotateTarget = 0;
  GraphicLayerInvalidate(layer);
}

// Whether a listed layer that exists is still running.
bool AnyRunning(ScriptContext& context, ScriptArguments arguments,
                bool (*running)(const GraphicLayer&)) {
  // The lock covers one look only and is free again while LayersWait sleeps; held through the
  // wait, it would keep others from moving the layers on. A layer that no longer exists counts as
  // finished, and an empty list as not running.
  RecursiveLockGuard guard(RenderLockGet());
  for (size_t i = 0; i < arguments.size(); ++i) {
    const GraphicLayer* layer = ContextLayerFind(context, ArgumentInteger(arguments, i));
    if (layer != nullptr && running(*layer)) return true;
  }
  return false;
}

// Polls every 100 ms until no listed layer runs, a request is pending or, under wait-skip policy
// 2, the reader skips; the input that came meanwhile is then used up (unless under policy 2).
void LayersWait(ScriptContext& context, ScriptArguments arguments,
                bool (*running)(const GraphicLayer&)) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  const ScriptFrame* frame = context.current_frame;
  // Read once, so the policy in force when the wait begins holds to its end.
  const bool skip_policy = frame != nullptr && frame->wait_skip_policy == kWaitSkipPolicyEnds;
  // The skip check comes last and only under the policy, so it is not asked once the layers are at
  // rest or a request is pending.
  while (AnyRunning(context, arguments, running) && !SystemRequestPending(environment) &&
         !(skip_policy && WaitSkipCheck(context))) {
    // Up to ten sleeps of 10 ms make one poll; a request ends them after about 10 ms instead of
    // 100, while a skip is noticed only at the next poll.
    for (uint32_t slept = 0; slept < kLayerWaitPoll && !SystemRequestPending(environment);
         slept += kLayerWaitSlice) {
      Sleep(kLayerWaitSlice);
    }
  }
  if (skip_policy) return;
  GameWindow& window = GameWindowGet();
  window.decide_key.Consume();
  window.left_button.Consume();
  window.right_button.Consume();
}

}  // namespace

// The argument count picks the form: one ends a loop, four or five head for a point, seven or
// eight set speed and bounds. Other counts change nothing.
std::unique_ptr<ScriptValue> CommandGraphicScroll(ScriptContext& context,
                                                  ScriptArguments arguments) {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  switch (arguments.size()) {
    case 1:
      // The loop is not cut off: speed and bounds stay, and the layer now moves as a scroll to its
      // bound, which the scroll wait can wait for.
      if (layer->moveMode == kMoveLoop) layer->moveMode = kMoveToBound;
      break;
    case 4:
    case 5:
      ScrollToTarget(*layer, arguments);
      break;
    case 7:
    case 8:
      ScrollWithinBounds(*layer, arguments, kMoveToBound);
      break;
    default:
      break;
  }
  return nullptr;
}

// Takes the same two forms as the bounded scroll and differs only in the mode; a loop is ended by
// CommandGraphicScroll with the layer alone.
std::unique_ptr<ScriptValue> CommandGraphicScrollLoop(ScriptContext& context,
                                                      ScriptArguments arguments) {
  if (arguments.size() != 7 && arguments.size() != 8) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer != nullptr) ScrollWithinBounds(*layer, arguments, kMoveLoop);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicTransmittanceScroll(ScriptContext& context,
                                                               ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  const double target = ArgumentInteger(arguments, 1);
  const double time = ArgumentInteger(arguments, 2);
  layer->transmittanceTarget = target;
  if (time <= 0.0) {
    layer->transmittance = target;
    layer->transmittanceSpeed = 0.0;
    GraphicLayerInvalidate(*layer);
  } else {
    // From 0 to 1000 in 500 this is 2 per unit of time. If the layer is already at the target the
    // speed is 0, which the transmittance wait takes as finished.
    layer->transmittanceSpeed = (target - layer->transmittance) / time;
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicScaleScroll(ScriptContext& context,
                                                       ScriptArguments arguments) {
  if (arguments.size() < 4) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  // A layer not marked as scaled counts as full size whatever its scale fields hold, so the run
  // begins at 1.0. Towards 2000 in 1000 the speed is then 0.001.
  if (layer->scaled == 0) layer->scaleX = layer->scaleY = 1.0;
  layer->scaleTargetX = ArgumentInteger(arguments, 1) * kPerMille;
  layer->scaleTargetY = ArgumentInteger(arguments, 2) * kPerMille;
  const double time = ArgumentInteger(arguments, 3);
  if (time <= 0.0) {
    layer->scaleX = layer->scaleTargetX;
    layer->scaleY = layer->scaleTargetY;
    layer->scaleSpeedX = layer->scaleSpeedY = 0.0;
    layer->scaleAnimating = 0;
    // A scale of exactly 1.0 on both axes clears the mark, and 1000 thousandths come out as
    // exactly 1.0.
    layer->scaled = layer->scaleX == 1.0 && layer->scaleY == 1.0 ? 0 : 1;
    GraphicLayerInvalidate(*layer);
    return nullptr;
  }
  layer->scaleSpeedX = (layer->scaleTargetX - layer->scaleX) / time;
  layer->scaleSpeedY = (layer->scaleTargetY - layer->scaleY) / time;
  layer->scaleAnimating = 1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicRotateScroll(ScriptContext& context,
                                                        ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  RotateTo(*layer, ArgumentInteger(arguments, 1), ArgumentInteger(arguments, 2), kRotateToTarget);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicRotateScrollLoop(ScriptContext& context,
                                                            ScriptArguments arguments) {
  // Zero and two arguments are turned away: the layer alone stops its rotation, and a start needs
  // the angle and the time as well.
  if (arguments.size() != 1 && arguments.size() < 3) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  if (arguments.size() == 1) {
    RotationStop(*layer);
    return nullptr;
  }
  RotateTo(*layer, ArgumentInteger(arguments, 1), ArgumentInteger(arguments, 2), kRotateLoop);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSnowEffect(ScriptContext& context, ScriptArguments arguments) {
  if (context.layer_manager == nullptr) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  // Runs before the arguments are looked at, so work images made for the petals are given up by
  // each form of the command, even one with too few arguments.
  GraphicLayerWorkImagesRelease(*context.layer_manager);
  WeatherState& weather = WeatherStateGet();
  if (arguments.empty()) {
    weather.mode = kWeatherNone;
    return nullptr;
  }
  if (arguments.size() < 7) return nullptr;
  const SurfaceRect area{ArgumentInteger(arguments, 2), ArgumentInteger(arguments, 3),
                         ArgumentInteger(arguments, 4), ArgumentInteger(arguments, 5)};
  if (area.right <= area.left) {
    // No band to spawn in.
    weather.mode = kWeatherNone;
    return nullptr;
  }
  // Image, area and layers are set before WeatherStart switches the mode, all under one hold of
  // the lock, so no other holder of it meets the new mode with the old settings.
  SurfaceLoad(WeatherSurfaceGet(), ArgumentText(arguments, 0));
  weather.area = area;
  EffectLayersTake(context, arguments, 6);
  WeatherStart(weather, kWeatherSnow, ArgumentInteger(arguments, 1));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSakuraEffect(ScriptContext& context,
                                                 ScriptArguments arguments) {
  if (context.layer_manager == nullptr) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayerWorkImagesRelease(*context.layer_manager);
  WeatherState& weather = WeatherStateGet();
  if (arguments.empty()) {
    // The text window may be one of the petal layers.
    const GraphicLayer* text = context.text_window_layer;
    // Done ahead of WeatherRestart, so that the context no longer points at a petal layer when
    // that runs.
    if (text != nullptr && EffectLayerIs(text->number)) context.text_window_layer = nullptr;
    WeatherRestart(*context.layer_manager);
    return nullptr;
  }
  if (arguments.size() < 3) return nullptr;
  SurfaceLoad(WeatherSurfaceGet(), ArgumentText(arguments, 0));
  const GameWindow& window = GameWindowGet();
  // Petals take no area from the script; they use the whole window as it is at this moment.
  weather.area = {0, 0, window.width, window.height};
  EffectLayersTake(context, arguments, 2);
  // Walks the table instead of the arguments, so only the layers taken up get a window-sized work
  // image. Unused slots are passed over, and listed layers that were missing have just been made.
  for (int32_t number : EffectLayerTable()) {
    if (GraphicLayer* layer =
            number != kEffectLayerNone ? ContextLayerFind(context, number) : nullptr) {
      GraphicLayerWorkImageCreate(*layer, window.width, window.height);
    }
  }
  WeatherStart(weather, kWeatherSakura, ArgumentInteger(arguments, 1));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicTransmittance(ScriptContext& context,
                                                         ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  {
    // The inner block gives the lock back before GraphicFrame is called, so the frame does not run
    // under this command's hold.
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayer* layer = FirstArgumentLayer(context, arguments);
    if (layer == nullptr) return nullptr;
    layer->transmittance = ArgumentInteger(arguments, 1);  // a running fade goes on from here
    GraphicLayerInvalidate(*layer);
  }
  GraphicFrame();
  return nullptr;
}

// Sets the present scale only; targets, speeds and scaleAnimating of a running scale scroll are
// not touched.
std::unique_ptr<ScriptValue> CommandGraphicScale(ScriptContext& context,
                                                 ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  layer->scaleX = ArgumentInteger(arguments, 1) * kPerMille;
  layer->scaleY = ArgumentInteger(arguments, 2) * kPerMille;
  layer->scaled = layer->scaleX == 1.0 && layer->scaleY == 1.0 ? 0 : 1;
  GraphicLayerInvalidate(*layer);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicScaleCenter(ScriptContext& context,
                                                       ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  layer->scaleCentreX = ArgumentInteger(arguments, 1);
  layer->scaleCentreY = ArgumentInteger(arguments, 2);
  // The centre makes no difference to an unscaled layer, so it is stored without asking for a
  // redraw.
  if (layer->scaled == 1) GraphicLayerInvalidate(*layer);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicRotate(ScriptContext& context,
                                                  ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  layer->angle = ArgumentInteger(arguments, 1);
  // Ends any running rotation, which would otherwise turn the layer on from the new angle, and
  // also invalidates the layer for the angle just set.
  RotationStop(*layer);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicRotateCenter(ScriptContext& context,
                                                        ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = FirstArgumentLayer(context, arguments);
  if (layer == nullptr) return nullptr;
  layer->rotateCentreX = ArgumentInteger(arguments, 1);
  layer->rotateCentreY = ArgumentInteger(arguments, 2);
  GraphicLayerInvalidate(*layer);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicScrollWait(ScriptContext& context,
                                                      ScriptArguments arguments) {
  // Looping layers are not waited for; a list of nothing but loops returns without sleeping.
  LayersWait(context, arguments, [](const GraphicLayer& l) { return l.moveMode == kMoveToBound; });
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandGraphicTransmittanceScrollWait(ScriptContext& context,
                                                                   ScriptArguments arguments) {
  // A fade has no mode field, so a nonzero speed is the sign that it runs. A transmittance scroll
  // with no time sets the speed to 0 and is therefore never waited for.
  LayersWait(context, arguments, [](const GraphicLayer& l) { return l.transmittanceSpeed != 0.0; });
  return nullptr;
}

}  // namespace tarn
