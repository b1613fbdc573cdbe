#pragma once

// Putting sprites into a layer's sprite slots and taking them out again. Each of these takes
// the render lock itself.

#include <cstdint>
#include <memory>

#include "graphics/graphic_layer.h"
#include "graphics/sprite.h"

namespace tarn {

// The sprite's rectangle on screen, where composition draws it; the layer's scale and rotation
// are not applied.
SurfaceRect SpriteScreenRect(const Sprite& sprite);
// The same as if the sprite were in `layer`.
SurfaceRect SpriteScreenRect(const GraphicLayer* layer, const Sprite& sprite);
// Adds the screen rectangle to the dirty rectangle of the owning layer's manager.
void SpriteInvalidate(const Sprite& sprite);

// The layer takes the sprite (`sprite` becomes null) into its first empty slot or a new one. A
// full layer shows the "Sprite Error" box and refuses it: false, and the caller keeps it.
bool SpriteAdd(GraphicLayer& layer, std::unique_ptr<Sprite>& sprite);
bool SpriteContains(GraphicLayer& layer, const Sprite* sprite);
// Takes the sprite out, frees it and compacts the slots, keeping the drawing order.
bool SpriteRemove(GraphicLayer& layer, Sprite* sprite);
// As SpriteRemove, but the sprite is handed back instead of freed; null when it was not there.
std::unique_ptr<Sprite> SpriteDetach(GraphicLayer& layer, Sprite* sprite);
// Frees every sprite of the layer.
bool SpritesClear(GraphicLayer& layer);
// Frees the sprite of one slot, which then stays empty; its place is redrawn.
void SpriteFree(std::unique_ptr<Sprite>& sprite);
// Frees, in every layer, each sprite whose tag is at least minimumTag; the slots stay empty.
bool SpritesDeleteFrom(GraphicLayerManager& manager, int32_t minimumTag);

}  // namespace tarn
