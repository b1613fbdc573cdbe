#pragma once

// The masks of the Direct3D step transitions: one value per window pixel (its low byte counts),
// bottom-up like the planes, as SurfaceTilesAlphaSet takes them. Where the transition layer's
// draw alpha falls below a pixel's value the old picture turns transparent there.

#include <cstdint>
#include <vector>

namespace tarn {

// Type 1: 15 x the dither step of the pixel's place in its 4 x 4 block.
std::vector<uint32_t> DissolveMask(int32_t width, int32_t height);
// Types 3 to 6: a ramp along the columns or rows.
std::vector<uint32_t> WipeMask(int32_t type, int32_t width, int32_t height);
// Types 7 to 10: a ramp inside every 16-pixel band.
std::vector<uint32_t> BlindsMask(int32_t type, int32_t width, int32_t height);
// Types 11 to 14: the comb's teeth, one group of 16 per 16 pixels of travel.
std::vector<uint32_t> CombMask(int32_t type, int32_t width, int32_t height);

// The dither step (0..15) of an offset inside a 4 x 4 block.
int32_t DissolveStepOf(int32_t x, int32_t y);
// The (x, y) offset of dither step k.
struct DitherOffset {
  int32_t x, y;
};
DitherOffset DissolveOffsetOf(int32_t k);

}  // namespace tarn
