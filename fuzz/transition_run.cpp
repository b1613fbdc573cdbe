#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/graphic_layer_manager.h"
#include "shell/game_window.h"
#include "shell/random_range.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"
#include "transitions/transition_clock.h"

namespace {

// Sleeps take no time; the clock moves by what was slept, and by ever longer yields so that a
// slide of any length ends soon.
class InstantClock : public tarn::TransitionClock {
 public:
  uint32_t Now() override { return now; }
  void Sleep(uint32_t ms) override { now += ms; }
  void Yield() override {
    now += yield;
    if (yield < (1u << 24)) yield *= 2;
  }
  uint32_t now = 0;
  uint32_t yield = 1;
};

struct Input {
  const uint8_t* data;
  size_t size;
  int32_t Next() {
    int32_t v = 0;
    const size_t n = size < sizeof v ? size : sizeof v;
    std::memcpy(&v, data, n);
    data += n;
    size -= n;
    return v;
  }
};

}  // namespace

// Any window size, type, time, rectangle and settings, rule picture and shake: a transition or
// a shake draws only inside the frames and ends.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarn;
  Input in{data, size};
  static InstantClock clock;
  clock.yield = 1;
  TransitionClockSet(&clock);
  GameWindow& window = GameWindowGet();
  window.width = 1 + (in.Next() & 63);
  window.height = 1 + (in.Next() & 63);
  const int32_t type = in.Next() % 40;
  const int32_t time = in.Next();
  TransitionRect r{in.Next() % 100, in.Next() % 100, in.Next() % 100, in.Next() % 100};
  const bool whole = (in.Next() & 1) != 0;
  RandomSeedSet(uint32_t(in.Next()));
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.transition_wait_type = in.Next() % 4;
  environment.transition_mode = in.Next() % 4;
  environment.transition_skip = 0;
  window.cut_short_allowed = 0;
  if (!SurfaceCreate(window.shown_image, window.width, window.height, 32) ||
      !SurfaceCreate(window.composed_frame, window.width, window.height, 32)) {
    return 0;
  }
  window.layer_manager = std::make_unique<GraphicLayerManager>();
  GraphicLayer& layer = *GraphicLayerCreate(*window.layer_manager, 0);
  layer.visible = 1;
  if (SurfaceCreate(layer.image, window.width, window.height, 32)) {
    for (int32_t i = 0; i < window.width * window.height; ++i) layer.image.colourPixels[i] = i;
  }
  TransitionRun(window, type, time, whole ? nullptr : &r);
  // A rule picture of any size and content, either kind.
  Surface rule;
  const int32_t rule_width = 1 + (in.Next() & 127), rule_height = 1 + (in.Next() & 127);
  if (SurfaceCreate(rule, rule_width, rule_height, 32)) {
    for (int32_t i = 0; i < rule_width * rule_height; ++i)
      rule.colourPixels[i] = uint32_t(in.Next());
  }
  UserTransitionRun(window, 1 + (in.Next() & 1), rule, time, whole ? nullptr : &r);
  // Any shake type, period and amplitude.
  EffectRun(window, in.Next() % 8, in.Next() % 2000, in.Next());
  window.layer_manager.reset();
  SurfaceRelease(window.shown_image);
  SurfaceRelease(window.composed_frame);
  return 0;
}
