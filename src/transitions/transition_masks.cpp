/*
 * Builds the window-sized masks whose values, up to 255, set the order in which the Direct3D layer
 * gives way. The line families compute one value per column or row and spread it over the window;
 * the dissolve looks each pixel up in a 4 x 4 table that its software path also reads. Rows are
 * stored bottom-up, while y counts from the top.
 */
#include "transitions/transition_masks.h"

#include <array>
#include <cstddef>

namespace tarn {

namespace {

// Each pair from 0 to 3 occurs just once, so 16 steps reach all pixels of a block. DissolveStepOf
// searches the table the other way, from place to step.
constexpr std::array<DitherOffset, 16> kDitherOrder = {{{0, 0},
                                                        {2, 2},
                                                        {0, 2},
                                                        {2, 0},
                                                        {1, 1},
                                                        {3, 3},
                                                        {1, 3},
                                                        {3, 1},
                                                        {1, 0},
                                                        {1, 2},
                                                        {3, 0},
                                                        {3, 2},
                                                        {0, 1},
                                                        {2, 3},
                                                        {2, 1},
                                                        {0, 3}}};
// The highest step, 15, gives 225, which still fits in a byte.
constexpr uint32_t kDissolveStepValue = 15;
constexpr int32_t kBand = 16;
// The comb numbers, with kBand as the advance, repeat those of the software comb; both have to
// change together.
constexpr int32_t kCombTeeth = 16;
constexpr int32_t kCombPitch = 17;
constexpr int32_t kCombTravel = 256;

// A mask of values that depend on the column (or, for rows, the row) alone.
std::vector<uint32_t> LineMask(int32_t width, int32_t height, bool rows,
                               const std::vector<uint32_t>& values) {
  std::vector<uint32_t> mask(std::size_t(width) * std::size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* out = mask.data() + std::size_t(height - 1 - y) * std::size_t(width);
    // values needs height entries for rows and width entries for columns.
    for (int32_t x = 0; x < width; ++x) out[x] = values[std::size_t(rows ? y : x)];
  }
  return mask;
}

bool RowType(int32_t type, int32_t first_row_type) {
  return type >= first_row_type;
}

}  // namespace

int32_t DissolveStepOf(int32_t x, int32_t y) {
  for (int32_t k = 0; k < int32_t(kDitherOrder.size()); ++k) {
    // Pixel (6, 5) reduces to (2, 1), which is step 14 and so 210 in the mask.
    if (kDitherOrder[k].x == (x & 3) && kDitherOrder[k].y == (y & 3)) return k;
  }
  return 0;
}

DitherOffset DissolveOffsetOf(int32_t k) {
  return kDitherOrder[std::size_t(k & 15)];
}

std::vector<uint32_t> DissolveMask(int32_t width, int32_t height) {
  std::vector<uint32_t> mask(std::size_t(width) * std::size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    uint32_t* out = mask.data() + std::size_t(height - 1 - y) * std::size_t(width);
    for (int32_t x = 0; x < width; ++x) out[x] = kDissolveStepValue * DissolveStepOf(x, y);
  }
  return mask;
}

std::vector<uint32_t> WipeMask(int32_t type, int32_t width, int32_t height) {
  const bool rows = RowType(type, 5);
  const int32_t extent = rows ? height : width;
  const bool from_start = type == 3 || type == 5;
  std::vector<uint32_t> values(static_cast<std::size_t>(extent));
  for (int32_t i = 0; i < extent; ++i) {
    // In a window 640 wide, from_start gives 255 at column 0 and 127 at column 320; the other
    // direction gives 0 and 127.
    const int64_t distance = from_start ? extent - i : i;
    values[std::size_t(i)] = uint32_t(distance * 255 / extent);
  }
  return LineMask(width, height, rows, values);
}

std::vector<uint32_t> BlindsMask(int32_t type, int32_t width, int32_t height) {
  const bool rows = RowType(type, 9);
  const int32_t extent = rows ? height : width;
  const bool from_start = type == 7 || type == 9;
  std::vector<uint32_t> values(static_cast<std::size_t>(extent));
  // 15.9375 is 255 / 16.
  for (int32_t i = 0; i < extent; ++i) {
    // With from_start the values fall from 255 to 15 in each band, otherwise they rise from 0 to
    // 239.
    const int32_t m = i % kBand;
    values[std::size_t(i)] = uint32_t((from_start ? kBand - m : m) * 255 / kBand);
  }
  return LineMask(width, height, rows, values);
}

std::vector<uint32_t> CombMask(int32_t type, int32_t width, int32_t height) {
  const bool rows = RowType(type, 13);
  const int32_t extent = rows ? height : width;
  const bool from_start = type == 11 || type == 13;
  const int64_t travel = int64_t(extent) + kCombTravel;
  std::vector<uint32_t> values(static_cast<std::size_t>(extent));
  for (int64_t g = 0; g < travel; g += kBand) {
    const uint32_t ramp = uint32_t(g * 255 / travel);
    for (int32_t j = 0; j < kCombTeeth; ++j) {
      const int64_t line = g - int64_t(kCombPitch) * j;
      if (line >= 0 && line < extent) values[std::size_t(line)] = from_start ? 255 - ramp : ramp;
    }
  }
  return LineMask(width, height, rows, values);
}

}  // namespace tarn
