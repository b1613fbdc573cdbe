/*
 * Runs a transition from start to finish: works out the duration, picks the routine for the type
 * and hands both to a common driver. The driver holds the screen, composes the new picture, lets
 * the routine animate and then updates the whole window. Rule-image transitions share the driver
 * but choose their routine by edge kind and take their time as given, without defaults or scaling.
 * A separate atomic flag records whether the spare image has been filled.
 */
#include <algorithm>
#include <array>
#include <atomic>
#include <functional>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"

namespace tarn {

namespace {

constexpr int32_t kTypeCount = 32;
constexpr uint32_t kDefaultOther = 1000;
constexpr int32_t kCrossFadeType = 2;
constexpr int32_t kModeStill = -1;
constexpr int32_t kModeQuarter = 0;
constexpr int32_t kModeHalf = 1;
constexpr int32_t kHardEdge = 1;
constexpr int32_t kSoftEdge = 2;

struct TypeEntry {
  TransitionRoutine routine;
  uint32_t default_ms;
};

// Indexed by type - 1, so the order is the numbering: the first entry is type 1, the last type 32.
// The times are the defaults in milliseconds for a negative duration.
constexpr std::array<TypeEntry, kTypeCount> kTypes = {{
    {TransitionDissolve, 50},       {TransitionCrossFade, 100}, {TransitionWipe, 50},
    {TransitionWipe, 50},           {TransitionWipe, 50},       {TransitionWipe, 50},
    {TransitionBlinds, 100},        {TransitionBlinds, 100},    {TransitionBlinds, 100},
    {TransitionBlinds, 100},        {TransitionComb, 50},       {TransitionComb, 50},
    {TransitionComb, 50},           {TransitionComb, 50},       {TransitionSoftWipe, 50},
    {TransitionSoftWipe, 50},       {TransitionSoftWipe, 50},   {TransitionSoftWipe, 50},
    {TransitionTiles, 50},          {TransitionTiles, 10},      {TransitionQuadrantSplit, 100},
    {TransitionQuadrantSplit, 100}, {TransitionSplitWipe, 100}, {TransitionSplitWipe, 100},
    {TransitionSplitWipe, 100},     {TransitionSplitWipe, 100}, {TransitionBarnDoor, 100},
    {TransitionBarnDoor, 100},      {TransitionSlide, 1000},    {TransitionSlide, 1000},
    {TransitionSlide, 1000},        {TransitionSlide, 1000},
}};

std::atomic<bool> spare_image_filled{false};

bool KnownType(int32_t type) {
  return type >= 1 && type <= kTypeCount;
}

}  // namespace

TransitionRoutine TransitionRoutineOf(int32_t type) {
  return KnownType(type) ? kTypes[size_t(type - 1)].routine : nullptr;
}

// A duration of 0 or more is taken as it is. With a negative one, type 1 gets 50 ms under wait
// types 0 and 1 but 1000 ms under 2, while type 2 gets its own 100 ms under wait type 0 alone.
uint32_t TransitionDuration(int32_t type, int32_t duration, int32_t wait_type) {
  if (duration >= 0) return uint32_t(duration);
  const bool per_type = wait_type == 0 || (wait_type == 1 && type != kCrossFadeType);
  if (per_type && KnownType(type)) return kTypes[size_t(type - 1)].default_ms;
  return kDefaultOther;
}

uint32_t TransitionDurationScaled(uint32_t d, int32_t mode) {
  uint32_t scaled = d;
  if (mode == kModeQuarter) scaled = d / 4;
  if (mode == kModeHalf) scaled = d / 2;
  // Short times would round down to nothing: 3 ms in quarter mode gives 0 and is raised to 1. A
  // duration of 0 is raised as well in these two modes.
  if ((mode == kModeQuarter || mode == kModeHalf) && scaled == 0) scaled = 1;
  return scaled;
}

void TransitionSpareImageMark() {
  spare_image_filled = true;
}

bool TransitionSpareImageTake() {
  // Reads and clears in one atomic step, so that one mark cannot be taken by two callers.
  return spare_image_filled.exchange(false);
}

namespace {

// The driver's steps around the animation: the rectangle cut to the window, the screen held,
// the new picture composed, and at the end the whole new picture presented.
bool TransitionDrive(GameWindow& window, const TransitionRect* area,
                     const std::function<bool(const TransitionRect&)>& animate) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  TransitionRect r = area != nullptr ? *area : TransitionRect{0, 0, window.width, window.height};
  r = TransitionRectInWindow(window, r);
  GraphicLayerManager* manager = window.layer_manager.get();
  if (manager == nullptr) return false;
  {
    // The flag has to be up before the animation, because software steps end as soon as they find
    // it at 0. The lock covers just this write and is free again while the animation runs.
    RecursiveLockGuard guard(RenderLockGet());
    window.drawing_held = 1;
  }
  bool result = false;
  // When skipped or in still mode nothing is animated and the result is false, yet the steps below
  // still bring up the new picture.
  if (environment.transition_skip == 0 && environment.transition_mode != kModeStill) {
    GraphicLayersComposeAll(*manager, window.composed_frame, {r.left, r.top, r.right, r.bottom});
    result = animate(r);
  }
  window.drawing_held = 0;
  RecursiveLockGuard guard(RenderLockGet());
  // The manager is fetched again, so the pointer from before the animation is not relied on here.
  if (GraphicLayerManager* now = window.layer_manager.get()) DirtyRectAll(*now);
  WindowUpdate(window);
  return result;
}

}  // namespace

bool TransitionRun(GameWindow& window, int32_t type, int32_t duration, const TransitionRect* area) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  const uint32_t d =
      TransitionDurationScaled(TransitionDuration(type, duration, environment.transition_wait_type),
                               environment.transition_mode);
  return TransitionDrive(window, area, [&](const TransitionRect& r) {
    // An unknown type yields a null routine and so false, after the driver has done its other
    // work.
    TransitionRoutine routine = TransitionRoutineOf(type);
    return routine != nullptr && routine(window, type, d, r);
  });
}

bool UserTransitionRun(GameWindow& window, int32_t kind, const Surface& rule, int32_t duration,
                       const TransitionRect* area) {
  // A negative time would be some 49 days as a u32: every level is due at once instead.
  const uint32_t d = uint32_t(std::max(duration, 0));
  return TransitionDrive(window, area, [&](const TransitionRect& r) {
    if (kind == kHardEdge) return UserTransitionHard(window, rule, d, r);
    if (kind == kSoftEdge) return UserTransitionSoft(window, rule, d, r);
    return false;
  });
}

}  // namespace tarn
