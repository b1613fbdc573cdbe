#include "graphics/display.h"
#include "graphics/surface_tile.h"

namespace tarn {

// Until the display is built no texture is ever made, so there is nothing to hand back.
void SurfaceTileTextureRelease::operator()(SurfaceTileTexture*) const {}

// Until the display is built the engine renders in software only.
bool Direct3DRenderingOn() {
  return false;
}

}  // namespace tarn
