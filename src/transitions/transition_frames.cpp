#include "transitions/transition_frames.h"

#include <algorithm>
#include <cstring>

#include "graphics/display_device.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/render_lock.h"
#include "graphics/surface_tile.h"
#include "shell/game_window.h"

namespace tarn {

namespace {

constexpr int32_t kFrameBits = 32;

bool FrameFits(const Surface& frame, int32_t width, int32_t height) {
  return frame.colourPixels != nullptr && frame.bitDepth == kFrameBits && frame.width == width &&
         frame.height == height;
}

}  // namespace

bool TransitionFramesReady(const GameWindow& window) {
  return window.width > 0 && window.height > 0 &&
         FrameFits(window.shown_image, window.width, window.height) &&
         FrameFits(window.composed_frame, window.width, window.height);
}

WindowRect TransitionWindowRect(const TransitionRect& r) {
  return {r.left, r.top, r.right, r.bottom};
}

bool TransitionRectEmpty(const TransitionRect& r) {
  return r.right <= r.left || r.bottom <= r.top;
}

TransitionRect TransitionRectInWindow(const GameWindow& window, TransitionRect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, window.width);
  r.bottom = std::min(r.bottom, window.height);
  return r;
}

void FrameRectCopy(Surface& to, const Surface& from, TransitionRect r) {
  if (to.colourPixels == nullptr || from.colourPixels == nullptr) return;
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min({r.right, to.width, from.width});
  r.bottom = std::min({r.bottom, to.height, from.height});
  if (TransitionRectEmpty(r)) return;
  for (int32_t y = r.top; y < r.bottom; ++y) {
    std::copy_n(from.Row(from.colourPixels, y) + r.left, r.right - r.left,
                to.Row(to.colourPixels, y) + r.left);
  }
}

TransitionSnapshot::TransitionSnapshot(const GameWindow& window)
    : TransitionSnapshot(window.shown_image) {}

TransitionSnapshot::TransitionSnapshot(const Surface& frame) {
  if (frame.colourPixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
  if (!SurfaceCreate(image, frame.width, frame.height, kFrameBits)) return;
  Take(frame);
}

void TransitionSnapshot::Take(const Surface& frame) {
  if (!Ready() || frame.colourPixels == nullptr || frame.width != image.width ||
      frame.height != image.height) {
    return;
  }
  std::memcpy(image.colourPixels, frame.colourPixels,
              size_t(frame.width) * size_t(frame.height) * sizeof(uint32_t));
}

TransitionLayer::TransitionLayer(GameWindow& window, const std::vector<uint32_t>* mask,
                                 int32_t shader_mode)
    : window_(window) {
  const ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  GraphicLayerManager* manager = window.layer_manager.get();
  // Without a copy of the window's size the tiles would stay blank, drawn black throughout.
  if (manager == nullptr || copy.width != window.width || copy.height != window.height ||
      copy.pixels.size() != size_t(copy.width) * size_t(copy.height)) {
    return;
  }
  const size_t pixels = size_t(window.width) * size_t(window.height);
  if (mask != nullptr && mask->size() != pixels) return;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = GraphicLayerFind(*manager, kTransitionLayer);
  if (layer == nullptr) layer = GraphicLayerCreate(*manager, kTransitionLayer);
  if (layer == nullptr) return;
  Surface& image = layer->image;
  if (!FrameFits(image, window.width, window.height)) {
    image.tiles.clear();
    if (!SurfaceCreate(image, window.width, window.height, kFrameBits)) {
      GraphicLayerDelete(*manager, kTransitionLayer);
      return;
    }
  }
  image.type = kSurfaceOpaque;
  SurfaceTilesCapture(image);
  if (mask != nullptr) SurfaceTilesAlphaSet(image, mask->data());
  image.shaderMode = shader_mode;
  layer->x = layer->y = 0;
  layer->transmittance = 0;
  GraphicLayerVisibleSet(*layer, 1);
  GraphicLayerInvalidate(*layer);
  layer_ = layer;
  window.drawing_held = 0;
}

TransitionLayer::~TransitionLayer() {
  if (layer_ == nullptr) return;
  RecursiveLockGuard guard(RenderLockGet());
  if (GraphicLayerManager* manager = window_.layer_manager.get()) {
    GraphicLayerDelete(*manager, kTransitionLayer);
    DirtyRectAll(*manager);
  }
}

void TransitionLayer::TransmittanceSet(double transmittance) {
  RecursiveLockGuard guard(RenderLockGet());
  layer_->transmittance = transmittance;
  GraphicLayerInvalidate(*layer_);
}

void TransitionLayer::PositionSet(double x, double y) {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayerInvalidate(*layer_);
  layer_->x = x;
  layer_->y = y;
  GraphicLayerInvalidate(*layer_);
}

void TransitionWeatherRecompose(GameWindow& window) {
  if (WeatherModeGet() == 0) return;
  GraphicLayerManager* manager = window.layer_manager.get();
  if (manager == nullptr) return;
  GraphicLayersComposeAll(*manager, window.composed_frame, {0, 0, window.width, window.height});
}

}  // namespace tarn
