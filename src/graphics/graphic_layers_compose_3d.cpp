/*
 * Draws a range of layers as tiles, in ascending number, through the shared DisplayState. A filter
 * cannot repaint what is already in the frame here, so each layer looks upwards for the filter
 * that applies to it and puts that pixel shader into the state before its tiles are drawn. One
 * world matrix for each layer carries scale and rotation to both its picture and its sprites.
 * GraphicLayersCaptureScreen wraps the same composition in an off-screen target and reads the
 * result back.
 */
#include "graphics/graphic_layers_compose_3d.h"

#include <algorithm>
#include <cmath>

#include "graphics/display_device.h"
#include "graphics/graphic_layers_compose.h"
#include "graphics/surface_filters.h"
#include "graphics/surface_load.h"
#include "graphics/surface_tile.h"

namespace tarn {

namespace {

// Script angles count 1000 to the half turn: 500 x 0.0031415927 is 1.5708 radians, a quarter turn.
constexpr float kAngleUnit = 0.0031415927f;
constexpr int32_t kQuarterTurn = 500;
constexpr int32_t kFilterPoint = 1;
constexpr int32_t kFilterLinear = 2;
constexpr int32_t kShaderModeThreshold = 1;
constexpr int32_t kShaderModeSoftThreshold = 2;

float TransmittanceClamped(double transmittance) {
  return float(std::clamp(transmittance, 0.0, 1000.0));
}

// Pixel-exact layers are sampled by point; anything that moves, scales or turns by linear.
int32_t LayerFilterMode(const GraphicLayer& layer) {
  // Multiples of a quarter turn keep pixels on the grid, so an angle of 1000 still allows point
  // sampling, while 250 calls for linear.
  const bool exact =
      !layer.scaled && PixelTrunc(layer.angle) % kQuarterTurn == 0 && layer.moveMode == 0;
  return exact ? kFilterPoint : kFilterLinear;
}

}  // namespace

PixelShader LayerShaderChoose(const GraphicLayer& layer) {
  PixelShader shader = PixelShader::None;
  // The search starts at the layer itself, so a filter layer's sprites pass through its own
  // filter, and it is not bounded by the range being composed. Only the nearest visible filter
  // counts: with grey at 10 and sepia at 20, layer 5 is drawn grey.
  for (const GraphicLayer* above = &layer; above != nullptr; above = above->next) {
    if (above->visible == 0 || above->image.type < kSurfaceFilterSepia) continue;
    switch (above->image.type) {
      case kSurfaceFilterSepia:
        shader = PixelShader::Sepia;
        break;
      case kSurfaceFilterGrey:
        shader = PixelShader::Grey;
        break;
      case kSurfaceFilterNegative:
        shader = PixelShader::Negative;
        break;
    }
    break;
  }
  // A threshold mode on the layer's own image replaces whatever filter was found above.
  if (layer.image.shaderMode == kShaderModeThreshold) shader = PixelShader::Threshold;
  if (layer.image.shaderMode == kShaderModeSoftThreshold) shader = PixelShader::SoftThreshold;
  return shader;
}

// Scale comes first, then rotation, each by moving its pivot to the origin and back. With scaleX 2
// and a centre of 100, a point at 150 goes to 50, then 100, then 200.
DisplayMatrix LayerWorldMatrix(const GraphicLayer& layer) {
  DisplayMatrix world;
  // The pivots are window coordinates: the matrix acts on tile positions that already hold
  // the layer's position.
  if (layer.scaled) {
    const float cx = float(layer.scaleCentreX), cy = float(layer.scaleCentreY);
    world = DisplayMatrixMultiply(world, DisplayMatrixTranslation(-cx, -cy, 0));
    world = DisplayMatrixMultiply(
        world, DisplayMatrixScaling(float(layer.scaleX), float(layer.scaleY), 0));
    world = DisplayMatrixMultiply(world, DisplayMatrixTranslation(cx, cy, 0));
  }
  // An infinite or NaN angle is left out, since fmod would turn it into NaN and spoil the whole
  // matrix. An angle of 4250 is reduced to 250, an eighth of a turn.
  if (layer.angle != 0.0 && std::isfinite(layer.angle)) {
    // Reduced to one turn first: a script's angle may lie far outside a float.
    const float turn = float(std::fmod(layer.angle, 4.0 * kQuarterTurn));
    const float cx = float(layer.rotateCentreX), cy = float(layer.rotateCentreY);
    world = DisplayMatrixMultiply(world, DisplayMatrixTranslation(-cx, -cy, 0));
    world = DisplayMatrixMultiply(world, DisplayMatrixRotationZ(turn * kAngleUnit));
    world = DisplayMatrixMultiply(world, DisplayMatrixTranslation(cx, cy, 0));
  }
  return world;
}

void GraphicLayerDraw3D(GraphicLayer& layer, const DisplayMatrix& world) {
  if (!Direct3DRendering() || !SurfaceTilesEnsure(layer.image)) return;
  // The origin shifts the picture as well as the sprites here, and transmittance is passed on its
  // 0 to 1000 scale, not as layer.alpha.
  SurfaceTilesDraw(layer.image, float(layer.x - layer.originX), float(layer.y - layer.originY),
                   TransmittanceClamped(layer.transmittance), &world, LayerFilterMode(layer));
}

void SpriteDraw3D(GraphicLayer& layer, const Sprite& sprite, const DisplayMatrix& world) {
  if (!Direct3DRendering()) return;
  Surface* picture = sprite.surface;
  if (sprite.kind == kSpriteOriginalGlyph) {
    // One font graphic serves every colour: its tiles are refilled before each glyph.
    SurfaceRectFill(OriginalFontSurface, sprite.source, sprite.colour);
    picture = &OriginalFontSurface;
  }
  if (picture == nullptr || !SurfaceTilesEnsure(*picture)) return;
  const float transmittance =
      layer.spritesOpaque ? 0.0f : TransmittanceClamped(layer.transmittance);
  const SurfaceRect& source = sprite.source;
  // The position is in window coordinates before the transform, so the layer's matrix scales and
  // turns the sprite about the layer's pivots together with the picture.
  SurfaceTilesDrawPart(*picture, float(layer.x - layer.originX + sprite.x),
                       float(layer.y - layer.originY + sprite.y), source.left, source.top,
                       source.right, source.bottom, transmittance, &world, LayerFilterMode(layer));
}

bool GraphicLayersCompose3D(GraphicLayerManager& manager, int32_t high, int32_t low,
                            uint32_t flags) {
  DisplayState& state = DisplayStateGet();
  GraphicLayer* layer = manager.first;
  while (layer != nullptr && layer->number < low) layer = layer->next;
  for (; layer != nullptr && layer->number <= high; layer = layer->next) {
    if ((flags & kComposeWithoutEffectLayers) && EffectLayerIs(layer->number)) continue;
    // The tile draws take no shader argument; the choice travels through the shared state and must
    // be made before them.
    state.pixelShader = LayerShaderChoose(*layer);
    // A filter layer acts only through the shaders of the layers below it.
    if (layer->visible == 0) continue;
    const DisplayMatrix world = LayerWorldMatrix(*layer);
    if (layer->image.type < kSurfaceFilterSepia) GraphicLayerDraw3D(*layer, world);
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      const Sprite* sprite = layer->sprites[i].get();
      if (sprite != nullptr && sprite->surface != nullptr && sprite->visible != 0) {
        SpriteDraw3D(*layer, *sprite, world);
      }
    }
  }
  // Reset so that the last layer's filter does not carry over into whatever is drawn next.
  state.pixelShader = PixelShader::None;
  return true;
}

bool GraphicLayersCaptureScreen(GraphicLayerManager& manager, Surface& target) {
  DisplayState& state = DisplayStateGet();
  ScreenCopy& copy = state.screenCopySurface;
  // Each stage runs only if the one before it succeeded, but PresenterTargetEnd is called for
  // every target that was begun, even when drawing or reading fails. The size of the copy changes
  // only after a successful read. The request is cleared and true returned in either case, so a
  // failed capture is not repeated by this flag.
  if (PresenterTargetBegin(state.gameWindow, state.gameWidth, state.gameHeight)) {
    if (Direct3DTargetBegin(manager.cameraX, manager.cameraY, manager.cameraZ)) {
      GraphicLayersCompose(manager, target, kClipUnbounded, kLayerNumberHighest, kLayerNumberLowest,
                           kComposeDirect3D);
      if (PresenterTargetRead(&copy.pixels)) {
        copy.width = state.gameWidth;
        copy.height = state.gameHeight;
      }
    }
    PresenterTargetEnd();
  }
  manager.captureRequest = 0;
  return true;
}

}  // namespace tarn
