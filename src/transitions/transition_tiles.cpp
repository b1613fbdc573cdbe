/*
 * Changes the window to the new picture one square tile at a time, in random order. The rectangle
 * is cut into a grid, the tile numbers are shuffled, and each step copies one tile into the shown
 * image. The shared step loop paces the copies and presents the whole window after the last.
 */
#include <new>
#include <utility>
#include <vector>

#include "shell/game_window.h"
#include "shell/random_range.h"
#include "transitions/transition_frames.h"
#include "transitions/transition_routines.h"
#include "transitions/transition_steps.h"

namespace tarn {

namespace {

constexpr int32_t kLargeTile = 64;
constexpr int32_t kSmallTile = 32;
constexpr int32_t kLargeTileType = 19;

// 0 to n - 1, shuffled by the game's random generator; empty when it cannot be had.
std::vector<uint32_t> TileOrder(int64_t n) {
  std::vector<uint32_t> order;
  try {
    order.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return {};
  }
  for (int64_t i = 0; i < n; ++i) order[size_t(i)] = uint32_t(i);
  // Swapping only reorders the list, so each tile number stays in it exactly once.
  for (int64_t i = 0; i < n; ++i) std::swap(order[size_t(i)], order[size_t(Random15Get() % n)]);
  return order;
}

}  // namespace

bool TransitionTiles(GameWindow& window, int32_t type, uint32_t d, const TransitionRect& r) {
  TransitionCpuFrames frames(window);
  if (!frames.Ready()) return true;
  const int32_t side = type == kLargeTileType ? kLargeTile : kSmallTile;
  // Rounded up, so a remainder gets its own tile: 100 pixels at side 32 give (100 + 31) / 32 = 4
  // columns.
  const int64_t columns =
      TransitionRectEmpty(r) ? 0 : (int64_t(r.right) - r.left + side - 1) / side;
  const int64_t rows = TransitionRectEmpty(r) ? 0 : (int64_t(r.bottom) - r.top + side - 1) / side;
  const int64_t n = columns * rows;
  const std::vector<uint32_t> order = TileOrder(n);
  // Empty for an empty rectangle as well as after a failed allocation.
  if (order.empty()) {
    WindowPresent(window, nullptr);
    return true;
  }
  TransitionStepTimer timer(d);
  return TransitionSoftwareSteps(window, timer, r, int32_t(n), [&](int32_t k) {
    const int64_t tile = order[size_t(k)];
    // With 5 columns, tile 7 lies in column 2 of row 1.
    const int32_t x = r.left + int32_t(tile % columns) * side;
    const int32_t y = r.top + int32_t(tile / columns) * side;
    // The last column and row of tiles may reach past R, up to the window's edge.
    TransitionNewCopy(window, x, y, x + side, y + side);
    return TransitionStep{TransitionWindowRect(r), k, n};
  });
}

}  // namespace tarn
