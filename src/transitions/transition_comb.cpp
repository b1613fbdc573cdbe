/*
 * Slides a comb of 16 one-line teeth, 17 lines apart, over the picture in advances of 16 lines,
 * each tooth uncovering the line it stands on. Direct3D rendering raises the transmittance over a
 * mask in which each line holds its moment; software rendering copies the lines under the teeth.
 */
#include "graphics/display_device.h"
#include "shell/game_window.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_lines.h"
#include "transitions/transition_masks.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kTeeth = 16;
constexpr int32_t kPitch = 17;
constexpr int32_t kAdvance = 16;
constexpr int32_t kTravel = 256;

}  // namespace

bool TransitionComb(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  const TransitionAxis axis = TransitionAxisOf(window, r, type >= 13);
  const bool forward = type == 11 || type == 13;
  TransitionStepTimer timer(d);
  const int32_t span = axis.span();
  if (Direct3DRendering()) {
    const std::vector<uint32_t> mask = CombMask(type, window.width, window.height);
    const int64_t travel = int64_t(axis.extent) + kTravel;
    const int32_t positions = int32_t((travel + kAdvance - 1) / kAdvance);
    return TransitionLayerSteps(window, timer, &mask, kShaderModeThreshold, positions,
                                [&](int32_t i) {
                                  const int64_t p = int64_t(i) * kAdvance;
                                  return TransitionLayerStep{1000.0 * double(p) / double(travel), p,
                                                             int64_t(span) + kTravel};
                                });
  }
  if (!TransitionFramesReady(window)) return true;
  // The last tooth trails the lead by 15 x 17 = 255 lines, so the passes go on past the far edge:
  // a span of 640 takes 56 in either direction. A negative span takes none.
  const int32_t passes = span < 0 ? 0
                                  : (forward ? (span + kTravel + kAdvance - 1) / kAdvance
                                             : (span + kTravel - 1) / kAdvance + 1);
  return TransitionSoftwareSteps(window, timer, r, passes, [&](int32_t pass) {
    const int32_t lead = forward ? axis.lo + kAdvance * pass : axis.hi - 1 - kAdvance * pass;
    for (int32_t j = 0; j < kTeeth; ++j) {
      // The pitch is one more than the advance, so the 16 teeth fall on 16 different remainders of
      // 16 and the passes together reach each line just once.
      const int32_t line = forward ? lead - kPitch * j : lead + kPitch * j;
      if (line >= axis.lo && line < axis.hi) TransitionLinesCopy(window, axis, r, line, line + 1);
    }
    const int64_t numerator = forward ? lead - axis.lo : axis.hi - 1 - lead;
    const int64_t denominator = int64_t(span) + (forward ? kTravel : kTravel - 1);
    return TransitionStep{TransitionWindowRect(r), numerator, denominator};
  });
}

}  // namespace tarn
