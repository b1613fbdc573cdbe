/*
 * Shakes the window's picture and blocks the caller until the last step has been held. EffectRun
 * picks the alternating shake for types 1 to 4 and the jitter for 5 and 6; both turn type and
 * amplitude into a series of offsets and feed them to a Shake. That object moves the camera under
 * Direct3D and otherwise copies a snapshot of the picture to the shown image, and its destructor
 * puts the picture back in place. In software rendering EffectRun holds the window's drawing for
 * the duration.
 */
#include <algorithm>
#include <array>
#include <optional>

#include "graphics/display_device.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface_blit.h"
#include "graphics/surface_filters.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"
#include "transitions/transition_clock.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"

namespace tarn {

namespace {

constexpr uint32_t kHalfPeriodDefault = 100;
constexpr uint32_t kJitterStepDefault = 50;
constexpr int32_t kHalfPeriods = 4;
constexpr int32_t kJitterSteps = 12;
constexpr uint32_t kCameraSettle = 15;
constexpr int32_t kPeriodsWaitType = 1;
// An offset beyond any window moves the picture out of it; the bound keeps -a inside 32 bits.
constexpr int32_t kAmplitudeLimit = 1 << 20;

struct Offset {
  int32_t x = 0;
  int32_t y = 0;
};

// One shake: the picture moved by each offset in turn, each held for the step time.
class Shake {
 public:
  // The rendering mode is read once, so that every step and the final restore take the same path.
  // If the frames are not ready there is no snapshot, and the steps then only pass the time.
  explicit Shake(GameWindow& window) : window_(window) {
    direct3d_ = Direct3DRendering();
    if (!direct3d_ && TransitionFramesReady(window)) snapshot_.emplace(window);
  }

  void Step(Offset offset, uint32_t step_time) {
    TransitionClock& clock = TransitionClockGet();
    // Taken before the drawing, so that drawing and camera settling count towards the step time.
    const uint32_t start = clock.Now();
    if (direct3d_) {
      CameraSet(offset);
      clock.Sleep(kCameraSettle);
    } else if (snapshot_ && snapshot_->Ready()) {
      // The uncovered border stays black.
      SurfaceFill(window_.shown_image, 0);
      const Surface& old = snapshot_->image;
      SurfaceCopy(window_.shown_image, offset.x, offset.y, old, {0, 0, old.width, old.height});
      WindowPresent(window_, nullptr);
    }
    const uint32_t spent = clock.Now() - start;
    // A 50 ms step that has used 17 ms sleeps another 33. A step that overran is not slept, and
    // the excess is not taken from the next one; under Direct3D the settle time is thus the
    // shortest step.
    if (spent < step_time) clock.Sleep(step_time - spent);
  }

  // Runs when the shake function returns and adds no wait of its own after the last step.
  ~Shake() {
    if (direct3d_) {
      CameraSet({});
    } else if (snapshot_ && snapshot_->Ready()) {
      const Surface& old = snapshot_->image;
      SurfaceCopy(window_.shown_image, 0, 0, old, {0, 0, old.width, old.height});
      WindowPresent(window_, nullptr);
    }
  }

 private:
  void CameraSet(Offset offset) {
    // Held across the camera values and the dirty mark, so that they change together for whoever
    // draws under this lock.
    RecursiveLockGuard guard(RenderLockGet());
    GraphicLayerManager* manager = window_.layer_manager.get();
    if (manager == nullptr) return;
    // As the camera matrices give it: +y moves the Direct3D picture up.
    manager->cameraX = float(offset.x);
    manager->cameraY = float(offset.y);
    manager->cameraZ = 0.0f;
    DirtyRectAll(*manager);
  }

  GameWindow& window_;
  bool direct3d_ = false;
  std::optional<TransitionSnapshot> snapshot_;
};

// With "TransitionWaitType" 1 the period is the whole shake.
uint32_t StepTime(int32_t period, uint32_t otherwise, int32_t steps) {
  // A period of 400 gives 100 ms for each of 4 steps, or 33 for each of 12. In the other wait
  // types the period is the time of one step, and a negative one selects the default.
  if (SystemEnvironmentGet().transition_wait_type == kPeriodsWaitType) {
    return uint32_t(std::max(period, 1) / steps);
  }
  return period < 0 ? otherwise : uint32_t(period);
}

int32_t AmplitudeClamped(int32_t amplitude) {
  return std::clamp(amplitude, -kAmplitudeLimit, kAmplitudeLimit);
}

}  // namespace

// The picture swings four times between the offset and its mirror image: type 2 with amplitude 10
// moves x to 10, -10, 10, -10. Type 1 is vertical, 3 and 4 are the two diagonals, and a type out
// of range takes the nearest of these.
bool ShakeAlternate(GameWindow& window, int32_t type, int32_t period, int32_t amplitude) {
  const int32_t a = AmplitudeClamped(amplitude);
  static constexpr std::array<Offset, 4> kUnits = {{{0, 1}, {1, 0}, {1, -1}, {1, 1}}};
  const Offset unit = kUnits[size_t(std::clamp(type, 1, 4) - 1)];
  const uint32_t h = StepTime(period, kHalfPeriodDefault, kHalfPeriods);
  Shake shake(window);
  for (int32_t i = 0; i < kHalfPeriods; ++i) {
    const int32_t sign = i % 2 == 0 ? 1 : -1;
    shake.Step({sign * unit.x * a, sign * unit.y * a}, h);
  }
  return true;
}

bool ShakeJitter(GameWindow& window, int32_t type, int32_t period, int32_t amplitude) {
  const int32_t a = AmplitudeClamped(amplitude);
  // Amplitude 20 gives magnitudes 10 and 5 for type 5, and 20 and 10 for type 6. The division
  // drops fractions, so type 5 with amplitude 1 does not move the picture at all.
  const int32_t big = type == 5 ? a / 2 : a;
  const int32_t small = type == 5 ? a / 4 : a / 2;
  // The jitter table, in units of the two magnitudes: 1 and -1 stand for A, 2 and -2 for B.
  static constexpr std::array<Offset, kJitterSteps> kTable = {{{-1, -1},
                                                               {1, -1},
                                                               {-1, 1},
                                                               {1, 1},
                                                               {-2, -2},
                                                               {1, 1},
                                                               {1, -1},
                                                               {-1, -1},
                                                               {-1, 2},
                                                               {0, -1},
                                                               {-2, 1},
                                                               {1, -1}}};
  // For type 6 with amplitude 20 the table entry -1, 2 becomes the offset -20, 10.
  auto magnitude = [&](int32_t unit) {
    if (unit == 0) return 0;
    const int32_t m = (unit == 2 || unit == -2) ? small : big;
    return unit < 0 ? -m : m;
  };
  const uint32_t step = StepTime(period, kJitterStepDefault, kJitterSteps);
  Shake shake(window);
  for (const Offset& unit : kTable) shake.Step({magnitude(unit.x), magnitude(unit.y)}, step);
  return true;
}

bool EffectRun(GameWindow& window, int32_t type, int32_t period, int32_t amplitude) {
  GraphicLayerManager* manager = window.layer_manager.get();
  if (manager == nullptr) return false;
  const bool software = !Direct3DRendering();
  const SurfaceRect whole{0, 0, window.width, window.height};
  if (software) {
    GraphicLayersComposeAll(*manager, window.composed_frame, whole);
    // The guard ends with this block, so the render lock is not held through the shake; the flag
    // alone remains set.
    RecursiveLockGuard guard(RenderLockGet());
    window.drawing_held = 1;
  }
  bool result = false;
  // With skipping on, or a type outside 1 to 6, nothing moves and the answer is false, but the
  // software path still composes the frame again below.
  if (SystemEnvironmentGet().transition_skip == 0) {
    if (type >= 1 && type <= 4) result = ShakeAlternate(window, type, period, amplitude);
    if (type == 5 || type == 6) result = ShakeJitter(window, type, period, amplitude);
  }
  if (software) {
    window.drawing_held = 0;
    // Brings layer changes made during the shake into the frame, and marks everything for
    // redrawing.
    GraphicLayersComposeAll(*manager, window.composed_frame, whole);
    DirtyRectAll(*manager);
  }
  return result;
}

}  // namespace tarn
