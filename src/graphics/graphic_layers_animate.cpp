/*
 * Advances a manager's layers by one tick: position, fade, scale and angle first, then new weather
 * particles, then each visible layer's sprites. Changes to what is on screen are passed on by
 * invalidating the layer or sprite, before and after a change of position. The weather state is
 * shared by all layers, so its spawn timer runs once before the layer loop, and the manager's
 * particle countdown once after it. A companion query tells how long a caller can wait before
 * another tick would change something, and tests the same fields that the steps act on.
 */
#include "graphics/graphic_layers_animate.h"

#include <algorithm>
#include <memory>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/weather.h"
#include "platform/sync.h"
#include "shell/random_range.h"

namespace tarn {

namespace {

// Any other nonzero move mode stops the layer at its bounds.
constexpr int32_t kMoveLoop = 2;
// Any other nonzero rotate mode turns without end.
constexpr int32_t kRotateToTarget = 1;

// Snow falls at 0.05 px/ms in entry 0, slower further back; its drift is half the fall speed
// over a random divisor.
constexpr double kSnowFall = 0.05;
constexpr int32_t kSnowDivisorRange = 10;
constexpr int32_t kSnowDivisorShift = 5;
// Sakura falls at 0.8 / (n + 3) px/ms and drifts sideways by -0.05 .. 0.1 px/ms.
constexpr double kSakuraFall = 0.8;
constexpr int32_t kSakuraFallOffset = 3;
constexpr int32_t kSakuraDriftLow = -50;
constexpr int32_t kSakuraDriftHigh = 100;
constexpr double kSakuraDriftUnit = 0.001;
// Added to a sakura particle's sideways speed per unit of wind at each move, however much time
// that move covers.
constexpr double kWindPush = 0.0002;
// The wind turns by -1 .. 2 with probability 50 in 1001 and is reset to +-1 when it blows
// too hard, or once in 501 times.
constexpr int32_t kWindTurnRange = 1000;
constexpr int32_t kWindTurnBelow = 50;
constexpr int32_t kWindLimit = 5;
constexpr int32_t kWindResetRange = 500;

// Whether a value moving at `speed` has reached or passed its target; a NaN counts as reached,
// so no animation is left running for ever on one.
bool TargetReached(double value, double speed, double target) {
  // Speed 0 takes the downward test, so a value at or below its target then counts as reached.
  return speed > 0.0 ? !(value < target) : !(value > target);
}

// Spawns per effect layer this tick; a long tick counts all of its spawns at once.
int64_t SpawnCount(WeatherState& weather, uint32_t elapsed) {
  if (weather.mode == kWeatherNone || elapsed == 0) return 0;
  const int64_t interval = std::max<int64_t>(weather.spawnInterval, 1);
  const int64_t timer = int64_t{weather.spawnTimer} - elapsed;
  if (timer >= 1) {
    weather.spawnTimer = int32_t(timer);
    return 0;
  }
  // Rounds up the time overdue so that the timer ends at 1 or more. With interval 100, timer 30
  // and 250 elapsed, the timer falls to -220, spawns are (221 + 99) / 100 = 3 and the timer
  // restarts at 80, so the remainder carries over.
  const int64_t spawns = (1 - timer + interval - 1) / interval;
  weather.spawnTimer = Int32Saturate(timer + spawns * interval);
  return spawns;
}

// A hidden layer keeps its position and its move mode, and goes on from there once it is visible.
bool LayerMoves(const GraphicLayer& layer) {
  return layer.moveMode != 0 && layer.visible != 0;
}

bool LayerMoveStep(GraphicLayer& layer, double t) {
  if (!LayerMoves(layer)) return false;
  const double nx = layer.x + t * layer.moveSpeedX;
  const double ny = layer.y + t * layer.moveSpeedY;
  const SurfaceRect& b = layer.moveBounds;
  if (b.left <= nx && nx <= b.right && b.top <= ny && ny <= b.bottom) {
    // The exact position advances on every tick, but a redraw is due only when a whole pixel
    // changes: 10.2 to 10.9 stays silent, 10.9 to 11.1 does not.
    const bool moved =
        PixelTrunc(nx) != PixelTrunc(layer.x) || PixelTrunc(ny) != PixelTrunc(layer.y);
    if (moved) GraphicLayerInvalidate(layer);
    layer.x = nx;
    layer.y = ny;
    if (moved) GraphicLayerInvalidate(layer);
    return moved;
  }
  // Marks the old place while x and y still hold it; the call at the end marks the new one.
  GraphicLayerInvalidate(layer);
  layer.x = nx;
  layer.y = ny;
  // One wrap moves the layer by a single width or height: with bounds 0 to 640, x = 645 becomes 5.
  // A step that overshoots by more than that is still outside and wraps again on the next tick.
  if (layer.moveMode == kMoveLoop) {
    const double width = double(b.right) - b.left;
    const double height = double(b.bottom) - b.top;
    if (layer.x < b.left) {
      layer.x += width;
    } else if (layer.x > b.right) {
      layer.x -= width;
    }
    if (layer.y < b.top) {
      layer.y += height;
    } else if (layer.y > b.bottom) {
      layer.y -= height;
    }
  } else {
    layer.moveMode = 0;
    // Not std::clamp: bounds may come with left above right.
    layer.x = std::max<double>(b.left, std::min<double>(layer.x, b.right));
    // With top above bottom in value, the outer max wins and the layer rests at top.
    layer.y = std::max<double>(b.top, std::min<double>(layer.y, b.bottom));
  }
  GraphicLayerInvalidate(layer);
  return true;
}

void LayerFadeStep(GraphicLayer& layer, double t) {
  if (layer.transmittanceSpeed == 0.0) return;
  layer.transmittance += t * layer.transmittanceSpeed;
  if (TargetReached(layer.transmittance, layer.transmittanceSpeed, layer.transmittanceTarget)) {
    layer.transmittance = layer.transmittanceTarget;
    layer.transmittanceSpeed = 0.0;
  }
  // Compares with the alpha the layer currently holds, so a fade too small to alter it causes no
  // redraw. Alpha itself is not written here.
  if (layer.alpha != LayerAlpha(layer.transmittance)) GraphicLayerInvalidate(layer);
}

void FactorStep(double& factor, double speed, double target, double t) {
  factor += t * speed;
  // Setting the exact target lets the caller compare with == to see that the factor has arrived.
  if (TargetReached(factor, speed, target)) factor = target;
}

void LayerScaleStep(GraphicLayer& layer, double t) {
  if (layer.scaleAnimating != 1) return;
  FactorStep(layer.scaleX, layer.scaleSpeedX, layer.scaleTargetX, t);
  FactorStep(layer.scaleY, layer.scaleSpeedY, layer.scaleTargetY, t);
  layer.scaled = 1;
  if (layer.scaleX == layer.scaleTargetX && layer.scaleY == layer.scaleTargetY) {
    layer.scaleAnimating = 0;
    // Back at the natural size the layer counts as unscaled, so its own picture is used instead of
    // a scaled copy.
    if (layer.scaleX == 1.0 && layer.scaleY == 1.0) layer.scaled = 0;
  }
  GraphicLayerInvalidate(layer);
}

void LayerRotateStep(GraphicLayer& layer, double t) {
  if (layer.rotateMode == 0) return;
  // The angle is not wrapped to one turn; it keeps growing in endless rotation.
  layer.angle += t * layer.rotateSpeed;
  if (layer.rotateMode == kRotateToTarget) {
    if (TargetReached(layer.angle, layer.rotateSpeed, layer.rotateTarget)) {
      layer.angle = layer.rotateTarget;
    }
    if (layer.angle == layer.rotateTarget) layer.rotateMode = 0;
  }
  GraphicLayerInvalidate(layer);
}

// The effect-layer entry of the layer, or -1.
int32_t EffectEntryOf(const GraphicLayer& layer) {
  // The index found does more than identify the layer: it also picks the particle pattern and sets
  // the fall speed, higher entries falling slower.
  const auto& table = EffectLayerTable();
  for (size_t n = 0; n < table.size(); ++n) {
    if (table[n] != kEffectLayerNone && table[n] == layer.number) return int32_t(n);
  }
  return -1;
}

// Whether SpriteAdd would take one more sprite (a full layer would show its box).
bool SpriteRoomLeft(const GraphicLayer& layer) {
  if (layer.spriteCount < kGraphicLayerSpriteLimit) return true;
  return std::any_of(layer.sprites.begin(), layer.sprites.end(),
                     [](const std::unique_ptr<Sprite>& s) { return s == nullptr; });
}

void SnowPlace(Sprite& sprite, const SurfaceRect& area, int32_t n) {
  const int64_t width = int64_t{area.right} - area.left;
  // The lower limit of 1 keeps an empty or inverted area from causing a division by zero.
  const int64_t offset = Random15Get() % std::max<int64_t>(width, 1);
  sprite.x = Int32Saturate(offset + area.left);
  // Starts one sprite height above y = 0, so the flake slides into view.
  sprite.y = Int32Saturate(-int64_t{sprite.height});
  sprite.velocityY = kSnowFall / (n + 1);
  // Gives -5 to 4. In entry 0 a divisor of -5 drifts by 0.05 * 0.5 / -5 = -0.005 px/ms, a divisor
  // of 1 by 0.025.
  const int32_t divisor = Random15Get() % kSnowDivisorRange - kSnowDivisorShift;
  // The divisor is 0 once in ten: that flake falls straight.
  sprite.velocityX = divisor == 0 ? 0.0 : sprite.velocityY * 0.5 / divisor;
}

void SakuraPlace(Sprite& sprite, const SurfaceRect& area, int32_t n) {
  const int32_t w = area.right;
  const int32_t h = area.bottom;
  // Reaches one width beyond either side, so petals that drift in sideways also fill the area.
  sprite.x = RandomRangeGet(Int32Saturate(-int64_t{w}), Int32Saturate(2 * int64_t{w}));
  // The random height above the top spreads out the arrival of petals spawned in the same tick.
  sprite.y = Int32Saturate(-(int64_t{RandomRangeGet(0, h)} + sprite.height));
  sprite.velocityY = kSakuraFall / (n + kSakuraFallOffset);
  sprite.velocityX = RandomRangeGet(kSakuraDriftLow, kSakuraDriftHigh) * kSakuraDriftUnit;
}

void WindChange(WeatherState& weather) {
  if (RandomRangeGet(0, kWindTurnRange) < kWindTurnBelow) {
    weather.wind = Int32Saturate(int64_t{weather.wind} + RandomRangeGet(-1, 2));
  }
  // A wind of 5 either way is still kept; 6 forces the reset.
  const bool wild = weather.wind < -kWindLimit || weather.wind > kWindLimit;
  if (wild || RandomRangeGet(0, kWindResetRange) == 0) {
    weather.wind = RandomRangeGet(0, 1) == 0 ? 1 : -1;
  }
}

void ParticlesSpawn(GraphicLayer& layer, WeatherState& weather, int64_t spawns) {
  const int32_t n = EffectEntryOf(layer);
  if (n < 0 || (weather.mode != kWeatherSnow && weather.mode != kWeatherSakura)) return;
  // Spawning shows an effect layer even if it was hidden, and happens before the sprite step,
  // which skips hidden layers.
  layer.visible = 1;
  for (int64_t i = 0; i < spawns && SpriteRoomLeft(layer); ++i) {
    auto sprite = std::make_unique<Sprite>();
    // A pattern the picture lacks leaves the particle without a Surface: never drawn or moved.
    SpriteGraphicBind(*sprite, &WeatherSurfaceGet(), n, 0, 0, 0, 0);
    if (weather.mode == kWeatherSnow) {
      SnowPlace(*sprite, weather.area, n);
    } else {
      SakuraPlace(*sprite, weather.area, n);
    }
    sprite->exactX = sprite->x;
    sprite->exactY = sprite->y;
    // Taken before the call, since SpriteAdd receives the owning pointer by reference and may
    // empty it.
    Sprite* added = sprite.get();
    if (!SpriteAdd(layer, sprite)) break;
    added->visible = 1;
  }
  // Runs once per effect layer in a spawning tick, whatever the number of spawns and even when the
  // layer had no room.
  if (weather.mode == kWeatherSakura) WindChange(weather);
}

// True when the particle moved on screen; it may then have been removed.
bool ParticleMove(GraphicLayer& layer, Sprite& sprite, const WeatherState& weather, double s,
                  bool& removed) {
  sprite.exactX += s * sprite.velocityX;
  sprite.exactY += s * sprite.velocityY;
  if (weather.mode == kWeatherSakura) sprite.velocityX += weather.wind * kWindPush;
  const int32_t x = PixelTrunc(sprite.exactX);
  const int32_t y = PixelTrunc(sprite.exactY);
  // The fractions stay in exactX and exactY, so a slow particle still gets ahead over several
  // moves.
  if (x == sprite.x && y == sprite.y) return false;
  SpriteInvalidate(sprite);
  sprite.x = x;
  sprite.y = y;
  SpriteInvalidate(sprite);
  // Tested after the second invalidation, because the sprite must not be used once it is removed;
  // the flag tells the caller so.
  if (weather.area.bottom < SpriteScreenRect(sprite).top) {
    SpriteRemove(layer, &sprite);
    removed = true;
  }
  return true;
}

bool SpritesStep(GraphicLayerManager& manager, GraphicLayer& layer, const WeatherState& weather,
                 uint32_t elapsed, uint32_t motion_elapsed) {
  bool changed = false;
  const bool particlesMove = manager.particleCountdown <= 0;
  // Time gathered over the ticks without a move plus this one, so particles cover the full
  // distance in fewer, larger steps.
  const double s = double(int64_t{manager.particleElapsed} + motion_elapsed);
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    Sprite* sprite = layer.sprites[size_t(i)].get();
    if (sprite == nullptr || sprite->surface == nullptr || sprite->visible == 0) continue;
    if (particlesMove && (sprite->velocityX != 0.0 || sprite->velocityY != 0.0)) {
      bool removed = false;
      changed |= ParticleMove(layer, *sprite, weather, s, removed);
      // The sprite compacted into this slot gets only its frame step this tick.
      if (removed) sprite = i < layer.spriteCount ? layer.sprites[size_t(i)].get() : nullptr;
      if (sprite == nullptr) continue;
    }
    changed |= SpriteAnimationTick(*sprite, elapsed);
  }
  return changed;
}

void ParticleCountdownStep(GraphicLayerManager& manager, const WeatherState& weather,
                           uint32_t elapsed) {
  // Runs after all layers so that they see the same countdown. With particleStep 2 and ticks of 16
  // ms, a move is followed by two waiting ticks that gather 32 ms, and the next move covers 32 +
  // 16 = 48 ms.
  if (manager.particleCountdown <= 0) {
    manager.particleElapsed = 0;
    manager.particleCountdown = weather.particleStep;
  } else {
    manager.particleElapsed = Int32Saturate(int64_t{manager.particleElapsed} + elapsed);
    manager.particleCountdown -= 1;
  }
}

}  // namespace

bool GraphicLayersAnimate(GraphicLayerManager& manager, uint32_t elapsed) {
  return GraphicLayersAnimate(manager, elapsed, elapsed);
}

// Sprite frames advance by `elapsed`; layer motion, spawning and particles by `motion_elapsed`.
// The result reports layer moves and sprite changes, while fades, scalings and turns show only
// through their invalidation.
bool GraphicLayersAnimate(GraphicLayerManager& manager, uint32_t elapsed, uint32_t motion_elapsed) {
  WeatherState& weather = WeatherStateGet();
  const int64_t spawns = SpawnCount(weather, motion_elapsed);
  const double t = double(motion_elapsed);
  bool changed = false;
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    changed |= LayerMoveStep(*layer, t);
    LayerFadeStep(*layer, t);
    LayerScaleStep(*layer, t);
    LayerRotateStep(*layer, t);
    if (spawns > 0) ParticlesSpawn(*layer, weather, spawns);
    if (layer->visible != 0) {
      changed |= SpritesStep(manager, *layer, weather, elapsed, motion_elapsed);
    }
  }
  ParticleCountdownStep(manager, weather, motion_elapsed);
  return changed;
}

// Returns 0 when something changes continuously, kInfinite when nothing is pending, else the
// shortest time left on a visible sprite's frame. Active weather gives 0 even without particles,
// since the spawn timer must keep running.
uint32_t GraphicLayersNextChange(const GraphicLayerManager& manager) {
  if (WeatherStateGet().mode != kWeatherNone) return 0;
  uint32_t next = kInfinite;
  for (const GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    if (LayerMoves(*layer) || layer->transmittanceSpeed != 0.0 || layer->scaleAnimating == 1 ||
        layer->rotateMode != 0) {
      return 0;
    }
    if (layer->visible == 0) continue;
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      const Sprite* sprite = layer->sprites[size_t(i)].get();
      if (sprite == nullptr || sprite->surface == nullptr || sprite->visible == 0) continue;
      if (sprite->velocityX != 0.0 || sprite->velocityY != 0.0) return 0;
      if (SpriteAnimating(*sprite))
        next = std::min(next, uint32_t(std::max(sprite->frameTimeLeft, 0)));
    }
  }
  return next;
}

}  // namespace tarn
