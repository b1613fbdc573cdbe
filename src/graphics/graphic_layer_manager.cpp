/*
 * Keeps the layers of a window in a doubly linked list sorted by ascending number, and owns them:
 * they are created, renumbered and deleted here. It also gathers the dirty rectangle that the next
 * frame redraws, and holds an optional cache picture composed from the layers up to a given
 * number. Functions that change the list or the cache while drawing may be going on take the
 * render lock.
 */
#include "graphics/graphic_layer_manager.h"

#include <algorithm>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/render_lock.h"

namespace tarn {

namespace {

// A missing neighbour means the layer was at an end of the list, so the manager's first or last
// pointer is changed in its place. The layer is not freed.
void LayerUnlink(GraphicLayerManager& manager, GraphicLayer& layer) {
  (layer.prev != nullptr ? layer.prev->next : manager.first) = layer.next;
  (layer.next != nullptr ? layer.next->prev : manager.last) = layer.prev;
  layer.prev = layer.next = nullptr;
}

}  // namespace

GraphicLayerManager::~GraphicLayerManager() {
  GraphicLayersDeleteAll(*this);
}

// The manager owns the returned layer. Numbers need not be unique: a new 3 put into 1, 3, 5 goes
// between the old 3 and the 5.
GraphicLayer* GraphicLayerCreate(GraphicLayerManager& manager, int32_t number) {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = new GraphicLayer();
  layer->number = number;
  layer->manager = &manager;
  GraphicLayer* after = manager.first;
  while (after != nullptr && after->number <= number) after = after->next;
  layer->next = after;
  // With no layer of a higher number, the new one follows the present last layer.
  layer->prev = after != nullptr ? after->prev : manager.last;
  (layer->prev != nullptr ? layer->prev->next : manager.first) = layer;
  (after != nullptr ? after->prev : manager.last) = layer;
  return layer;
}

// Among layers of equal number, the one nearest the front of the list is found.
GraphicLayer* GraphicLayerFind(GraphicLayerManager& manager, int32_t number) {
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    if (layer->number == number) return layer;
  }
  return nullptr;
}

// Deleting a number that no layer has counts as success.
bool GraphicLayerDelete(GraphicLayerManager& manager, int32_t number) {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* doomed = GraphicLayerFind(manager, number);
  if (doomed == nullptr) return true;
  // Sprites of other layers can show this layer's image by pointer. They are detached before the
  // delete, as their pointers would otherwise dangle; a sprite without a surface is skipped on
  // invalidation.
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      Sprite* sprite = layer->sprites[i].get();
      if (sprite != nullptr && sprite->surface == &doomed->image) sprite->surface = nullptr;
    }
  }
  LayerUnlink(manager, *doomed);
  delete doomed;
  return true;
}

// The two layers trade both places and numbers, so the list stays sorted. With A, B, C numbered 1,
// 2, 3, swapping A and C gives C, B, A, again numbered 1, 2, 3. Both layers must be in this
// manager's list.
void GraphicLayersSwap(GraphicLayerManager& manager, GraphicLayer& a, GraphicLayer& b) {
  RecursiveLockGuard guard(RenderLockGet());
  if (&a == &b) return;
  // The new order is written out first and all links are rebuilt from it, so neighbouring layers
  // need no special case.
  std::vector<GraphicLayer*> order;
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    order.push_back(layer == &a ? &b : (layer == &b ? &a : layer));
  }
  for (size_t i = 0; i < order.size(); ++i) {
    order[i]->prev = i > 0 ? order[i - 1] : nullptr;
    order[i]->next = i + 1 < order.size() ? order[i + 1] : nullptr;
  }
  manager.first = order.empty() ? nullptr : order.front();
  manager.last = order.empty() ? nullptr : order.back();
  std::swap(a.number, b.number);
}

void GraphicLayersDeleteAll(GraphicLayerManager& manager) {
  GraphicLayer* layer = manager.first;
  manager.first = manager.last = nullptr;
  while (layer != nullptr) {
    // The link is read before the delete, which frees the layer that holds it.
    GraphicLayer* next = layer->next;
    delete layer;
    layer = next;
  }
}

// Right and bottom are exclusive, so equal edges already mean empty, and so do reversed ones.
bool DirtyRectEmpty(const SurfaceRect& rect) {
  return rect.right <= rect.left || rect.bottom <= rect.top;
}

// The result is the smallest rectangle around both: {0, 0, 10, 10} and {20, 5, 30, 15} give {0, 0,
// 30, 15}, gap included.
void DirtyRectAdd(GraphicLayerManager& manager, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
  RecursiveLockGuard guard(RenderLockGet());
  const SurfaceRect added{left, top, right, bottom};
  SurfaceRect& dirty = manager.dirtyRect;
  // An empty rectangle is replaced, not joined, because its zero corner would stretch the result
  // to the window's origin.
  if (DirtyRectEmpty(dirty)) {
    dirty = added;
  } else if (!DirtyRectEmpty(added)) {
    dirty = {std::min(dirty.left, left), std::min(dirty.top, top), std::max(dirty.right, right),
             std::max(dirty.bottom, bottom)};
  }
}

void DirtyRectAll(GraphicLayerManager& manager) {
  const SurfaceRect& w = kDirtyRectWindow;
  DirtyRectAdd(manager, w.left, w.top, w.right, w.bottom);
}

void GraphicLayerWorkImagesRelease(GraphicLayerManager& manager) {
  RecursiveLockGuard guard(RenderLockGet());
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    // The flag is cleared even for a layer that has no work image, so that none is left marked as
    // using one.
    layer->useWorkImage = 0;
    if (layer->workImage.colourPixels != nullptr) SurfaceRelease(layer->workImage);
  }
}

bool GraphicLayerAnyWorkImage(GraphicLayerManager& manager) {
  RecursiveLockGuard guard(RenderLockGet());
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    if (layer->useWorkImage != 0) return true;
  }
  return false;
}

bool GraphicCacheBuild(GraphicLayerManager& manager, int32_t number, int32_t width,
                       int32_t height) {
  // Direct3D rendering goes on without a cache, and that counts as success.
  if (Direct3DRendering()) return true;
  RecursiveLockGuard guard(RenderLockGet());
  // The old cache goes before composing, so the new picture is made from the layers themselves. If
  // creating the surface then fails, there is no cache at all.
  manager.cacheImage.reset();
  auto picture = std::make_unique<Surface>();
  // Without its picture a cache would hide the layers it stands for.
  if (!SurfaceCreate(*picture, width, height, 32)) return false;
  // Takes in the layers from the given number down to the lowest, without clipping.
  GraphicLayersCompose(manager, *picture, kClipUnbounded, number, kLayerNumberLowest, 0);
  manager.cacheNumber = number;
  manager.cacheImage = std::move(picture);
  return true;
}

bool GraphicCacheFree(GraphicLayerManager& manager) {
  RecursiveLockGuard guard(RenderLockGet());
  manager.cacheImage.reset();
  manager.cacheNumber = 0;
  return true;
}

bool GraphicLayersComposeAll(GraphicLayerManager& manager, Surface& target, SurfaceRect clip) {
  RecursiveLockGuard guard(RenderLockGet());
  return GraphicLayersComposeAllUnlocked(manager, target, clip);
}

// Takes no lock itself, for callers that deal with the render lock on their own.
bool GraphicLayersComposeAllUnlocked(GraphicLayerManager& manager, Surface& target,
                                     SurfaceRect clip) {
  return GraphicLayersCompose(manager, target, clip, kLayerNumberHighest, kLayerNumberLowest, 0);
}

}  // namespace tarn
