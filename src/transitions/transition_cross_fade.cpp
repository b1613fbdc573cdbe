/*
 * Fades the old picture into the new one in levels, on one of two schedules picked by
 * transition_wait_type. The first takes the number of levels from quality and duration and can
 * drop levels when drawing is slow; the timed one has 256 levels and asks the step timer which to
 * draw. In both, Direct3D rendering raises the transmittance of a layer holding the old picture,
 * while software rendering blends a snapshot with the composed frame into the shown image and
 * presents it.
 */
#include <optional>

#include "graphics/display_device.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/pixel_kernels.h"
#include "graphics/render_lock.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition_clock.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_step_timer.h"

namespace tarn {

namespace {

constexpr uint32_t kTimedShift = 8;
constexpr uint32_t kTimedLevels = 1u << kTimedShift;
constexpr int32_t kModeQuarter = 0;
constexpr int32_t kModeHalf = 1;
constexpr int32_t kModeFull = 2;
constexpr uint32_t kBaseShift = 3;

// Every pixel of R: the old picture blended towards the new one, level k of 2^n.
void LevelBlend(GameWindow& window, const Surface& old, const TransitionRect& r, uint32_t k,
                uint32_t n) {
  // Blends from the snapshot and not from the shown image, which this overwrites; otherwise each
  // level would build on the one before. R must lie within the frames, since the rows are not
  // clipped here.
  if (TransitionRectEmpty(r)) return;
  const PixelKernels& kernels = PixelKernelsActive();
  Surface& shown = window.shown_image;
  const Surface& fresh = window.composed_frame;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    kernels.levelBlend(shown.Row(shown.colourPixels, y) + r.left,
                       old.Row(old.colourPixels, y) + r.left,
                       fresh.Row(fresh.colourPixels, y) + r.left, r.right - r.left, k, n);
  }
}

// The levels a slow level skips: quality 0 catches up with the clock, 1 drops one level.
uint32_t LevelsSkipped(int32_t mode, uint32_t spent, uint32_t level_time, uint32_t count) {
  // With a level time of 10 and 35 spent this gives 3, which together with the loop's own
  // increment takes k from 5 to 9. A level time of 0, which comes from a d of 0, ends the loop.
  if (mode == kModeQuarter) return level_time == 0 ? count : spent / level_time;
  return mode == kModeHalf ? 1 : 0;
}

// The rows of the levels table: n for each quality by the lowest d of its band.
uint32_t LevelShiftOf(int32_t mode, uint32_t d) {
  struct Band {
    uint32_t above;
    uint32_t n;
  };
  static constexpr Band kQuarter[] = {{4224, 8}, {2112, 7}, {1056, 6}, {528, 5},
                                      {264, 4},  {65, 3},   {32, 2}};
  static constexpr Band kHalf[] = {{2048, 8}, {1024, 7}, {512, 6}, {256, 5},
                                   {128, 4},  {31, 3},   {15, 2}};
  static constexpr Band kFull[] = {{512, 8}, {256, 7}, {128, 6}, {64, 5}, {32, 4}};
  auto find = [d](const auto& bands, uint32_t otherwise) {
    for (const Band& band : bands) {
      // The bounds are exclusive: at full quality a d of 513 gives 256 levels, 512 gives 128.
      if (d > band.above) return band.n;
    }
    return otherwise;
  };
  if (mode == kModeQuarter) return find(kQuarter, 1);
  if (mode == kModeHalf) return find(kHalf, 1);
  if (mode == kModeFull) return find(kFull, 3);
  return kBaseShift;
}

}  // namespace

CrossFadeLevels CrossFadeLevelsOf(int32_t mode, uint32_t d) {
  CrossFadeLevels levels;
  // At quality 0 a d of 1000 gives n 5, so 32 levels of 1000 >> 2 = 250 ms; a d of 20 gives n 1,
  // so 2 levels of 20 << 2 = 80 ms.
  levels.n = LevelShiftOf(mode, d);
  // Each level lasts d x 8 / 2^n, so the whole fade about 8 x d.
  levels.level_time =
      levels.n >= kBaseShift ? d >> (levels.n - kBaseShift) : d << (kBaseShift - levels.n);
  return levels;
}

bool TransitionCrossFade(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  if (environment.transition_wait_type != 0) return TransitionCrossFadeTimed(window, type, d, r);
  const int32_t mode = environment.transition_mode;
  const CrossFadeLevels levels = CrossFadeLevelsOf(mode, d);
  const uint32_t count = 1u << levels.n;
  // Just one of the two gets made, and whether the layer exists picks the path from here on.
  // Leaving the function destroys the layer and so uncovers the new picture.
  std::optional<TransitionLayer> layer;
  std::optional<TransitionSnapshot> old;
  if (Direct3DRendering()) {
    layer.emplace(window, nullptr, kShaderModeNone);
    if (!layer->Ready()) return true;
  } else {
    if (!TransitionFramesReady(window)) return true;
    old.emplace(window);
    if (!old->Ready()) return true;
  }
  TransitionClock& clock = TransitionClockGet();
  TransitionStepTimer timer(d);
  const WindowRect changed = TransitionWindowRect(r);
  for (uint32_t k = 1; k <= count; ++k) {
    timer.StepBegin();
    if (layer) {
      // The divisor is count + 1, so the last level stays short of 1000: 8 levels end at 888.9.
      layer->TransmittanceSet(k * 1000.0 / (count + 1));
    } else {
      TransitionWeatherRecompose(window);
      LevelBlend(window, old->image, r, k, levels.n);
      WindowPresent(window, &changed);
    }
    const uint32_t spent = timer.StepElapsed();
    if (spent < levels.level_time) {
      clock.Sleep(levels.level_time - spent);
    } else {
      k += LevelsSkipped(mode, spent, levels.level_time, count);
      clock.Yield();
    }
    if (TransitionStepEnds(window, !layer)) break;
  }
  if (!layer) WindowPresent(window, nullptr);
  return true;
}

bool TransitionCrossFadeTimed(GameWindow& window, int32_t, uint32_t d, const TransitionRect& r) {
  const int32_t mode = SystemEnvironmentGet().transition_mode;
  // Only a spare image that DrawStop filled since the last fade holds the old picture.
  const bool spare = TransitionSpareImageTake() && (mode == kModeHalf || mode == kModeFull);
  TransitionStepTimer timer(d, true);
  if (Direct3DRendering()) {
    TransitionLayer layer(window, nullptr, kShaderModeNone);
    if (!layer.Ready()) return true;
    for (uint32_t k = 1; k <= kTimedLevels; ++k) {
      if (timer.Ahead(k, kTimedLevels)) layer.TransmittanceSet(k * 1000.0 / (kTimedLevels + 1));
      timer.StepWait(k, kTimedLevels);
      if (TransitionStepEnds(window, false)) break;
    }
    return true;
  }
  if (!TransitionFramesReady(window)) return true;
  TransitionSnapshot old(window);
  if (!old.Ready()) return true;
  const WindowRect changed = TransitionWindowRect(r);
  const SurfaceRect whole{0, 0, window.width, window.height};
  for (uint32_t k = 1; k <= kTimedLevels; ++k) {
    if (timer.Ahead(k, kTimedLevels)) {
      GraphicLayerManager* manager = window.layer_manager.get();
      if (WeatherModeGet() != 0 && manager != nullptr) {
        // One hold of the lock spans both compositions, which is why the Unlocked call is used.
        RecursiveLockGuard guard(RenderLockGet());
        GraphicLayersComposeAllUnlocked(*manager, window.composed_frame, whole);
        if (spare) {
          // Taken afresh for each level drawn, since the effect layers are then composed onto it
          // and would pile up otherwise.
          old.Take(window.spare_image);
          EffectLayersCompose(*manager, old.image, whole);
        }
      }
      LevelBlend(window, old.image, r, k, kTimedShift);
      WindowPresent(window, &changed);
    }
    timer.StepWait(k, kTimedLevels);
    if (TransitionStepEnds(window, true)) break;
  }
  WindowPresent(window, nullptr);
  return true;
}

}  // namespace tarn
