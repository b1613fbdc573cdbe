#pragma once

// The region of a shaped window: the pixels of its composed frame that differ from the key
// colour, the colour of the frame's first stored pixel (its bottom-left one).

#include <memory>
#include <vector>

#include "shell/window.h"

namespace tarn {

struct WindowRegion {
  // One-row runs, from the bottom row up.
  std::vector<WindowRect> rects;
};

// A new region from the window's composed frame; null when the frame has no pixels.
std::unique_ptr<WindowRegion> WindowRegionBuild(const Window& window);

}  // namespace tarn
