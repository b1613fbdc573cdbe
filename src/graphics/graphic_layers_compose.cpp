/*
 * Draws a range of a manager's layers onto a Surface in software, or hands the range to the tile
 * renderer when kComposeDirect3D is set. GraphicLayersCompose starts from the cached picture where
 * it can, then takes the remaining layers in ascending number: it refreshes layer.alpha, filters
 * the target or blits the picture, and puts the sprites on top. The later steps read that alpha,
 * so the refresh has to come first. Opacity runs backwards: 0 draws solid and 255 draws nothing.
 * EffectLayersCompose reuses the same path one layer at a time with useWorkImage switched on.
 */
#include "graphics/graphic_layers_compose.h"

#include <algorithm>

#include "graphics/display_device.h"
#include "graphics/graphic_layer_transform.h"
#include "graphics/graphic_layers_compose_3d.h"
#include "graphics/sprite_array.h"
#include "graphics/surface_blit.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_load.h"

namespace tarn {

namespace {

constexpr double kTransmittanceToAlpha = 0.255;
constexpr double kTransmittanceInvisible = 1000.0;
constexpr int32_t kAlphaInvisible = 255;

// Filter kinds take the upper end of the image type values, so one comparison separates them from
// pictures; a picture type has to stay below kSurfaceFilterSepia.
bool FilterLayerIs(const GraphicLayer& layer) {
  return layer.image.type >= kSurfaceFilterSepia;
}

void FilterApply(const GraphicLayer& layer, Surface& target, SurfaceRect clip) {
  switch (layer.image.type) {
    case kSurfaceFilterSepia:
      SurfaceSepia(target, clip);
      break;
    case kSurfaceFilterGrey:
      SurfaceGrey(target, clip);
      break;
    case kSurfaceFilterNegative:
      SurfaceNegative(target, clip);
      break;
  }
}

// Moves the destination inside the clip and the source rectangle with it; false when nothing
// is left.
bool ClipDestination(int32_t& x, int32_t& y, SurfaceRect& source, SurfaceRect clip) {
  // The sums are made in 64 bits so that a far-off x plus a width cannot overflow. With x = -10, a
  // source of 0 to 50 and a clip starting at 0, the destination becomes 0 to 40 and the source 10
  // to 50.
  const int64_t left = std::max<int64_t>(x, clip.left);
  const int64_t top = std::max<int64_t>(y, clip.top);
  const int64_t right = std::min<int64_t>(int64_t{x} + source.right - source.left, clip.right);
  const int64_t bottom = std::min<int64_t>(int64_t{y} + source.bottom - source.top, clip.bottom);
  if (right <= left || bottom <= top) return false;
  source = {
      static_cast<int32_t>(left - x + source.left), static_cast<int32_t>(top - y + source.top),
      static_cast<int32_t>(right - x + source.left), static_cast<int32_t>(bottom - y + source.top)};
  // x and y change last, because the source offsets above are measured from their old values.
  x = static_cast<int32_t>(left);
  y = static_cast<int32_t>(top);
  return true;
}

void PictureBlit(Surface& target, int32_t x, int32_t y, const Surface& picture, SurfaceRect clip,
                 int32_t opacity, uint32_t flags) {
  const SurfaceRect whole{0, 0, picture.width, picture.height};
  if (flags & kComposeShadow) {
    SurfaceShadowBlitClipped(target, x, y, picture, whole, clip, opacity);
  } else {
    SurfaceBlitClipped(target, x, y, picture, whole, clip, opacity);
  }
}

// Depends on the layer.alpha set by GraphicLayersCompose. drawnRect is updated on the paths that
// reach a draw; an invisible layer or a null copy leaves the previous rectangle in place.
void LayerPictureDraw(GraphicLayer& layer, Surface& target, SurfaceRect clip, uint32_t flags) {
  if (layer.alpha == kAlphaInvisible) return;
  if (!GraphicLayerTransformed(layer)) {
    // The origin scrolls only the sprites in software composition.
    layer.drawnRect = GraphicLayerDrawnRect(layer);
    PictureBlit(target, layer.drawnRect.left, layer.drawnRect.top, layer.image, clip, layer.alpha,
                flags);
    return;
  }
  const LayerTransformGeometry geometry = GraphicLayerTransformGeometry(layer);
  // A layer turning from frame to frame is drawn without writing and reading a copy.
  if (!(flags & kComposeShadow) && GraphicLayerTurnedDraw(layer, geometry, target, clip)) {
    layer.drawnRect = geometry.drawn;
    return;
  }
  const Surface* copy = GraphicLayerTransformedImage(layer, geometry);
  if (copy == nullptr) return;
  layer.drawnRect = geometry.drawn;
  PictureBlit(target, layer.drawnRect.left, layer.drawnRect.top, *copy, clip, layer.alpha, flags);
}

// The cache holds every layer up to its number, so it stands in for them only when the
// composition asks for all of those layers and for none below them.
bool CacheServes(const GraphicLayerManager& manager, int32_t high, int32_t low) {
  if (manager.cacheImage == nullptr) return false;
  // The list ascends, so its first layer tells whether anything lies below `low`. With layers from
  // 5 up and a cache up to 20, a request for 0 to 100 can use the cache, while one for 10 to 100
  // cannot, as layer 5 is already painted into it.
  const bool nothingBelow = manager.first == nullptr || manager.first->number >= low;
  return nothingBelow && low <= manager.cacheNumber && manager.cacheNumber <= high;
}

// spritesOpaque keeps the sprites solid while the layer's own picture fades. Between the two
// limits the result is layer.alpha, so that must match the current transmittance.
int32_t SpriteOpacity(const GraphicLayer& layer) {
  if (layer.spritesOpaque == 1 || layer.transmittance <= 0.0) return 0;
  if (layer.transmittance >= kTransmittanceInvisible) return kAlphaInvisible;
  return layer.alpha;
}

}  // namespace

std::array<int32_t, kEffectLayerCount>& EffectLayerTable() {
  // Filled on first use with kEffectLayerNone; entries left at 0 would make layer number 0 count
  // as an effect layer.
  static std::array<int32_t, kEffectLayerCount> table = [] {
    std::array<int32_t, kEffectLayerCount> empty;
    empty.fill(kEffectLayerNone);
    return empty;
  }();
  return table;
}

bool EffectLayerIs(int32_t number) {
  // Without this test -1 would match the unused entries of the table.
  if (number == kEffectLayerNone) return false;
  const auto& table = EffectLayerTable();
  return std::find(table.begin(), table.end(), number) != table.end();
}

// A transmittance of 500 gives 127.5, cut to 127. The limits are tested first, so values outside 0
// to 1000 still end as 0 or 255.
int32_t LayerAlpha(double transmittance) {
  if (transmittance <= 0.0) return 0;
  if (transmittance >= kTransmittanceInvisible) return kAlphaInvisible;
  return PixelTrunc(transmittance * kTransmittanceToAlpha);
}

bool GraphicLayersCompose(GraphicLayerManager& manager, Surface& target, SurfaceRect clip,
                          int32_t high, int32_t low, uint32_t flags) {
  if (flags & kComposeDirect3D) return GraphicLayersCompose3D(manager, high, low, flags);
  if (Direct3DRendering() && !(flags & kComposeSoftware)) return false;
  if (DirtyRectEmpty(clip)) return false;
  GraphicLayer* layer = manager.first;
  while (layer != nullptr && layer->number < low) layer = layer->next;
  if (CacheServes(manager, high, low)) {
    const Surface& cache = *manager.cacheImage;
    // Opacity 0 copies the cache solid. The layers it contains are then stepped over, otherwise
    // they would be drawn a second time.
    SurfaceBlitClipped(target, 0, 0, cache, {0, 0, cache.width, cache.height}, clip, 0);
    while (layer != nullptr && layer->number <= manager.cacheNumber) layer = layer->next;
  }
  for (; layer != nullptr && layer->number <= high; layer = layer->next) {
    if ((flags & kComposeWithoutEffectLayers) && EffectLayerIs(layer->number)) continue;
    if (layer->visible == 0) continue;
    layer->alpha = LayerAlpha(layer->transmittance);
    if (FilterLayerIs(*layer)) {
      FilterApply(*layer, target, clip);
    } else {
      LayerPictureDraw(*layer, target, clip, flags);
    }
    // Sprites of a filter layer are drawn after the filter has run, so they keep their own
    // colours. Slots may be null, and a sprite without a surface is skipped here even if its kind
    // draws from the font graphic.
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      const Sprite* sprite = layer->sprites[i].get();
      if (sprite != nullptr && sprite->surface != nullptr && sprite->visible != 0) {
        SpriteDraw(*layer, *sprite, target, clip, flags);
      }
    }
  }
  return true;
}

void SpriteDraw(GraphicLayer& layer, const Sprite& sprite, Surface& target, SurfaceRect clip,
                uint32_t flags) {
  const Surface* picture = sprite.surface;
  if (sprite.kind == kSpriteOriginalGlyph) {
    // One font graphic serves every colour: the glyph is coloured just before it is drawn.
    SurfaceRectFill(OriginalFontSurface, sprite.source, sprite.colour);
    picture = &OriginalFontSurface;
  }
  if (picture == nullptr) return;
  const int32_t opacity = SpriteOpacity(layer);
  const SurfaceRect at = SpriteScreenRect(&layer, sprite);
  int32_t x = at.left;
  int32_t y = at.top;
  // The work image takes precedence over the shadow flag. SurfaceBlitThroughMask is given no clip,
  // so the rectangles are cut beforehand.
  if (layer.useWorkImage == 1 && layer.workImage.colourPixels != nullptr) {
    SurfaceRect source = sprite.source;
    if (ClipDestination(x, y, source, clip)) {
      SurfaceBlitThroughMask(target, x, y, *picture, source, opacity, layer.workImage);
    }
  } else if (flags & kComposeShadow) {
    SurfaceShadowBlitClipped(target, x, y, *picture, sprite.source, clip, opacity);
  } else {
    SurfaceBlitClipped(target, x, y, *picture, sprite.source, clip, opacity);
  }
}

void EffectLayersCompose(GraphicLayerManager& manager, Surface& target, SurfaceRect clip) {
  for (GraphicLayer* layer = manager.last; layer != nullptr; layer = layer->prev) {
    if (!EffectLayerIs(layer->number) || layer->visible == 0) continue;
    layer->useWorkImage = 1;
    // Equal bounds restrict the call to this layer's number. useWorkImage is raised just around
    // it, so an ordinary composition draws the same sprites without the mask.
    GraphicLayersCompose(manager, target, clip, layer->number, layer->number, 0);
    layer->useWorkImage = 0;
  }
}

}  // namespace tarn
