/*
 * Moves sprites in and out of a layer's slots and records the screen area that each change leaves
 * to redraw. Slots below spriteCount may be empty: adding fills the first hole, taking a sprite
 * out closes the holes, and deleting by tag leaves them. A slot owns its sprite, and the sprite's
 * layer pointer leads back to the manager, so it must be set before the sprite is invalidated.
 * SpriteFree and SpriteInvalidate take no lock themselves.
 */
#include "graphics/sprite_array.h"

#include <cstdio>

#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "platform/message_box.h"

namespace tarn {

namespace {

constexpr char kSpriteErrorCaption[] = "Sprite Error";

void SpriteLimitReport(const GraphicLayer& layer) {
  char text[64];
  std::snprintf(text, sizeof text, "Sprite Out of Limit\n\nGraphicLayerNumber[%d]", layer.number);
  MessageBoxShow(kSpriteErrorCaption, text, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

// Slides the sprites down over the holes without changing their order: A, empty, B with a count of
// 3 becomes A, B with a count of 2. A moved-from unique_ptr is null, so the slots past the new
// count are empty.
void SlotsCompact(GraphicLayer& layer) {
  int32_t kept = 0;
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    if (layer.sprites[i] != nullptr) {
      if (i != kept) layer.sprites[kept] = std::move(layer.sprites[i]);
      ++kept;
    }
  }
  layer.spriteCount = kept;
}

// Takes the sprite out of the last slot that holds it, then compacts the slots.
std::unique_ptr<Sprite> SlotTake(GraphicLayer& layer, Sprite* sprite) {
  std::unique_ptr<Sprite> taken;
  for (int32_t i = layer.spriteCount - 1; i >= 0 && sprite != nullptr; --i) {
    if (layer.sprites[i].get() == sprite) {
      taken = std::move(layer.sprites[i]);
      taken->layer = &layer;
      SpriteInvalidate(*taken);
      break;
    }
  }
  // Runs even when nothing was found, so removing a null sprite still closes the holes left by
  // SpritesDeleteFrom.
  SlotsCompact(layer);
  return taken;
}

}  // namespace

void SpriteFree(std::unique_ptr<Sprite>& sprite) {
  // The rectangle has to be recorded while the sprite still has its position and layer; the
  // pointer must not be null.
  SpriteInvalidate(*sprite);
  SpriteRelease(*sprite);
  sprite.reset();
}

SurfaceRect SpriteScreenRect(const Sprite& sprite) {
  return SpriteScreenRect(sprite.layer, sprite);
}

SurfaceRect SpriteScreenRect(const GraphicLayer* layer, const Sprite& sprite) {
  // Where composition draws it: a scrolled layer's origin moves its sprites.
  const double x = layer != nullptr ? layer->x - layer->originX : 0.0;
  const double y = layer != nullptr ? layer->y - layer->originY : 0.0;
  const int32_t left = PixelTrunc(x + sprite.x);
  const int32_t top = PixelTrunc(y + sprite.y);
  // Right and bottom start from the converted left and top, so a fractional layer position does
  // not change the sprite's size.
  return {left, top, PixelTrunc(double(left) + sprite.width),
          PixelTrunc(double(top) + sprite.height)};
}

void SpriteInvalidate(const Sprite& sprite) {
  if (sprite.layer == nullptr || sprite.layer->manager == nullptr) return;
  const SurfaceRect r = SpriteScreenRect(sprite);
  DirtyRectAdd(*sprite.layer->manager, r.left, r.top, r.right, r.bottom);
}

bool SpriteAdd(GraphicLayer& layer, std::unique_ptr<Sprite>& sprite) {
  if (sprite == nullptr) return false;
  RecursiveLockGuard guard(RenderLockGet());
  int32_t slot = 0;
  while (slot < layer.spriteCount && layer.sprites[slot] != nullptr) ++slot;
  // There is no hole and no room for another slot; `sprite` has not been moved yet, so the caller
  // still owns it.
  if (slot == kGraphicLayerSpriteLimit) {
    SpriteLimitReport(layer);
    return false;
  }
  if (slot == layer.spriteCount) ++layer.spriteCount;
  sprite->layer = &layer;
  if (sprite->visible == 1) SpriteInvalidate(*sprite);
  layer.sprites[slot] = std::move(sprite);
  return true;
}

bool SpriteContains(GraphicLayer& layer, const Sprite* sprite) {
  RecursiveLockGuard guard(RenderLockGet());
  for (int32_t i = 0; i < layer.spriteCount; ++i) {
    if (sprite != nullptr && layer.sprites[i].get() == sprite) return true;
  }
  return false;
}

bool SpriteRemove(GraphicLayer& layer, Sprite* sprite) {
  RecursiveLockGuard guard(RenderLockGet());
  std::unique_ptr<Sprite> taken = SlotTake(layer, sprite);
  // `taken` is destroyed before `guard`, so the sprite is gone before the lock is released.
  if (taken != nullptr) SpriteRelease(*taken);
  return true;
}

std::unique_ptr<Sprite> SpriteDetach(GraphicLayer& layer, Sprite* sprite) {
  RecursiveLockGuard guard(RenderLockGet());
  return SlotTake(layer, sprite);
}

bool SpritesClear(GraphicLayer& layer) {
  RecursiveLockGuard guard(RenderLockGet());
  const int32_t count = layer.spriteCount;
  layer.spriteCount = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (layer.sprites[i] != nullptr) SpriteFree(layer.sprites[i]);
  }
  return true;
}

bool SpritesDeleteFrom(GraphicLayerManager& manager, int32_t minimumTag) {
  RecursiveLockGuard guard(RenderLockGet());
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      if (layer->sprites[i] != nullptr && layer->sprites[i]->tag >= minimumTag) {
        SpriteFree(layer->sprites[i]);
      }
    }
  }
  return true;
}

}  // namespace tarn
