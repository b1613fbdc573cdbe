/*
 * Handles a layer's changes of picture, place and visibility, and reports them to its manager as
 * dirty rectangles. Setters change the layer and then invalidate it, while the image loaders raise
 * the image version and leave invalidation to their caller. The functions that take the render
 * lock may call each other, because that lock is recursive.
 */
#include "graphics/graphic_layer.h"

#include <algorithm>

#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layer_transform.h"
#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "graphics/surface_load.h"

namespace tarn {

namespace {

void RectAdd(GraphicLayerManager& manager, const SurfaceRect& r) {
  DirtyRectAdd(manager, r.left, r.top, r.right, r.bottom);
}

}  // namespace

GraphicLayer::GraphicLayer() = default;

GraphicLayer::~GraphicLayer() {
  SpritesClear(*this);
}

// Scale factors count just while scaled is 1, and factors of exactly 1.0 need no transformed copy.
bool GraphicLayerTransformed(const GraphicLayer& layer) {
  return layer.angle != 0.0 || (layer.scaled == 1 && (layer.scaleX != 1.0 || layer.scaleY != 1.0));
}

bool GraphicLayerInvalidate(GraphicLayer& layer) {
  RecursiveLockGuard guard(RenderLockGet());
  if (layer.manager == nullptr) return true;
  GraphicLayerManager& manager = *layer.manager;
  if (GraphicLayerTransformed(layer)) {
    // Both where the picture was drawn last and where it goes now: a scale or rotation step
    // can shrink the picture away from pixels it covered.
    RectAdd(manager, layer.drawnRect);
    RectAdd(manager, GraphicLayerDrawnRect(layer));
  } else {
    // An untransformed layer marks the whole window, so its old place needs no separate record.
    DirtyRectAll(manager);
  }
  // The slots below spriteCount can be empty, hence the null check.
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    const Sprite* sprite = layer.sprites[i].get();
    if (sprite != nullptr && sprite->surface != nullptr && sprite->visible != 0) {
      SpriteInvalidate(*sprite);
    }
  }
  return true;
}

// Invalidation does not look at the layer's visible flag, so hiding a layer also gets its area
// redrawn.
uint8_t GraphicLayerVisibleSet(GraphicLayer& layer, uint8_t visible) {
  layer.visible = visible;
  GraphicLayerInvalidate(layer);
  return layer.visible;
}

bool GraphicLayerMove(GraphicLayer& layer, int32_t x, int32_t y) {
  RecursiveLockGuard guard(RenderLockGet());
  // Invalidated before and after the move, so that both the place it leaves and the place it
  // reaches are redrawn.
  GraphicLayerInvalidate(layer);
  layer.x = x;
  layer.y = y;
  GraphicLayerInvalidate(layer);
  return true;
}

void GraphicLayerImageChanged(GraphicLayer& layer) {
  ++layer.imageVersion;
}

bool GraphicLayerImageLoad(GraphicLayer& layer, std::string_view name) {
  RecursiveLockGuard guard(RenderLockGet());
  const bool loaded = SurfaceLoad(layer.image, name);
  // The version rises even when the load fails, so no transformed copy is kept on the strength of
  // an old version.
  GraphicLayerImageChanged(layer);
  return loaded;
}

bool GraphicLayerImageMaskLoad(GraphicLayer& layer, std::string_view colourName,
                               std::string_view maskName) {
  RecursiveLockGuard guard(RenderLockGet());
  SurfaceImageMaskLoad(layer.image, colourName, maskName);
  GraphicLayerImageChanged(layer);
  // Success is judged by whether the image holds a picture now.
  return layer.image.type != kSurfaceEmpty;
}

bool GraphicLayerWorkImageCreate(GraphicLayer& layer, int32_t width, int32_t height) {
  layer.useWorkImage = 0;
  Surface& work = layer.workImage;
  // A work image of the same size is kept with its pixels; another size, say 640 x 480 when 800 x
  // 600 is asked for, is released first.
  if (work.colourPixels != nullptr && (work.width != width || work.height != height)) {
    SurfaceRelease(work);
  }
  if (work.colourPixels == nullptr) SurfaceCreate(work, width, height, 32);
  return true;
}

bool TextCursorHome(GraphicLayer& layer) {
  // The previous position moves along with the cursor, so the two start out equal.
  layer.cursorX = layer.prevCursorX = layer.textArea.left;
  layer.cursorY = layer.prevCursorY = layer.textArea.top;
  return true;
}

}  // namespace tarn
