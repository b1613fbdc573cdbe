/*
 * Prepares and holds the pictures that the routines draw with. Software routines copy from the
 * composed frame into the shown image, with a snapshot where the old picture is still needed;
 * Direct3D routines lay the captured old picture over the window as one layer and change its
 * transmittance or position. The layer and the CPU frames undo their set-up in their destructors,
 * and a set-up that fails leaves Ready() false, to be checked before drawing.
 */
#include "transitions/transition_frames.h"

#include <algorithm>
#include <cstring>

#include "graphics/display_device.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/graphic_layers_compose_3d.h"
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

// The routines' loops index both frames by the same coordinates without size checks of their own,
// so this has to hold first.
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

// A rectangle outside the window comes back inverted, as left 700 and right 640 in a window 640
// wide, which TransitionRectEmpty reports as empty.
TransitionRect TransitionRectInWindow(const GameWindow& window, TransitionRect r) {
  r.left = std::max(r.left, 0);
  r.top = std::max(r.top, 0);
  r.right = std::min(r.right, window.width);
  r.bottom = std::min(r.bottom, window.height);
  return r;
}

void FrameRectCopy(Surface& to, const Surface& from, TransitionRect r) {
  FrameBlit(to, from, r, r.left, r.top, r);
}

void FrameBlit(Surface& to, const Surface& from, TransitionRect source, int32_t x, int32_t y,
               TransitionRect clip) {
  if (to.colourPixels == nullptr || from.colourPixels == nullptr) return;
  // The target lies at the source moved by (dx, dy); everything is cut in source coordinates.
  const int64_t dx = int64_t(x) - source.left, dy = int64_t(y) - source.top;
  // With a clip from 0, a source from 0 to 100 put at x -30 has dx -30, so the clip's edge becomes
  // source column 30, which lands on target column 0. The 64-bit sums keep far-off positions from
  // overflowing.
  const int64_t left = std::max({int64_t(source.left), int64_t(0), std::max(clip.left, 0) - dx});
  const int64_t top = std::max({int64_t(source.top), int64_t(0), std::max(clip.top, 0) - dy});
  const int64_t right =
      std::min({int64_t(source.right), int64_t(from.width), std::min(clip.right, to.width) - dx});
  const int64_t bottom = std::min(
      {int64_t(source.bottom), int64_t(from.height), std::min(clip.bottom, to.height) - dy});
  if (right <= left || bottom <= top) return;
  for (int64_t row = top; row < bottom; ++row) {
    std::copy_n(from.Row(from.colourPixels, int32_t(row)) + left, right - left,
                to.Row(to.colourPixels, int32_t(row + dy)) + (left + dx));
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
  // A frame of another size leaves the earlier pixels in place. The single memcpy needs 32-bit
  // pixels and rows without padding in both.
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
  // A layer that already has this number is taken over, not doubled.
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
  // The tiles get the old picture first and the mask's alpha afterwards, all before the layer is
  // shown.
  SurfaceTilesCapture(image);
  if (mask != nullptr) SurfaceTilesAlphaSet(image, mask->data());
  image.shaderMode = shader_mode;
  layer->x = layer->y = 0;
  // At 0 the old picture covers the new one; raising the value lets the new one through.
  layer->transmittance = 0;
  GraphicLayerVisibleSet(*layer, 1);
  GraphicLayerInvalidate(*layer);
  // Set last, so that after each earlier return Ready() is false and the destructor leaves the
  // layers alone.
  layer_ = layer;
  window.drawing_held = 0;
}

TransitionLayer::~TransitionLayer() {
  if (layer_ == nullptr) return;
  RecursiveLockGuard guard(RenderLockGet());
  if (GraphicLayerManager* manager = window_.layer_manager.get()) {
    GraphicLayerDelete(*manager, kTransitionLayer);
    // The whole window is marked for drawing, as the layer covered all of it.
    DirtyRectAll(*manager);
  }
}

void TransitionLayer::TransmittanceSet(double transmittance) {
  RecursiveLockGuard guard(RenderLockGet());
  // Needs Ready(): layer_ is used without a check.
  layer_->transmittance = transmittance;
  GraphicLayerInvalidate(*layer_);
}

void TransitionLayer::PositionSet(double x, double y) {
  RecursiveLockGuard guard(RenderLockGet());
  // Once for the place the layer leaves and, below, once for the place it takes, or the old place
  // would keep stale pixels.
  GraphicLayerInvalidate(*layer_);
  layer_->x = x;
  layer_->y = y;
  GraphicLayerInvalidate(*layer_);
}

namespace {

bool ScreenCopyFits(const GameWindow& window) {
  const ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  return copy.width == window.width && copy.height == window.height &&
         copy.pixels.size() == size_t(copy.width) * size_t(copy.height);
}

// The screen copy (rows from the top) into a frame of the window's size.
void ScreenCopyTake(Surface& frame) {
  const ScreenCopy& copy = DisplayStateGet().screenCopySurface;
  for (int32_t y = 0; y < copy.height; ++y) {
    std::copy_n(copy.pixels.data() + size_t(y) * size_t(copy.width), copy.width,
                frame.Row(frame.colourPixels, y));
  }
}

}  // namespace

TransitionCpuFrames::TransitionCpuFrames(GameWindow& window) : window_(window) {
  if (!TransitionFramesReady(window)) return;
  if (!Direct3DRendering()) {
    ready_ = true;
    return;
  }
  GraphicLayerManager* manager = window.layer_manager.get();
  if (manager == nullptr || !ScreenCopyFits(window)) return;
  RecursiveLockGuard guard(RenderLockGet());
  ScreenCopyTake(window.shown_image);
  // The capture replaces the screen copy, so the old picture was taken first.
  GraphicLayersCaptureScreen(*manager, window.composed_frame);
  // Checked again, since the capture has just replaced the screen copy.
  if (!ScreenCopyFits(window)) return;
  ScreenCopyTake(window.composed_frame);
  // Set before the first presenting below, so that the shown image is what it presents;
  // presenting_ tells the destructor to undo the flag.
  window.shown_image_presenting = 1;
  presenting_ = true;
  WindowPresent(window, nullptr);
  ready_ = true;
}

TransitionCpuFrames::~TransitionCpuFrames() {
  if (presenting_) window_.shown_image_presenting = 0;
}

void TransitionWeatherRecompose(GameWindow& window) {
  if (WeatherModeGet() == 0) return;
  GraphicLayerManager* manager = window.layer_manager.get();
  if (manager == nullptr) return;
  // This changes the composed frame, so a routine has to call it before the blend that reads that
  // frame.
  GraphicLayersComposeAll(*manager, window.composed_frame, {0, 0, window.width, window.height});
}

}  // namespace tarn
