#pragma once

// A numbered drawing layer: its main picture, up to 1000 sprites drawn over it, the text state
// of a text window and the state of its movement, fade, scale and rotation.

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string_view>

#include "graphics/sprite.h"
#include "graphics/surface.h"

namespace tarn {

class GraphicLayerManager;

inline constexpr int32_t kGraphicLayerSpriteLimit = 1000;
inline constexpr uint32_t kTextColourDefault = 0xFFFFFF;
inline constexpr uint32_t kColourDefault = 0xFFFFFFFF;
// One angle unit in radians: 1000 units are 180 degrees.
inline constexpr double kAngleUnitRadians = 0.0031415926535897933;

// Whole-pixel use of a fractional position: truncated toward zero, kept inside 32 bits.
inline int32_t PixelTrunc(double v) {
  if (!(v == v)) return 0;
  constexpr double kMin = std::numeric_limits<int32_t>::min();
  constexpr double kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(std::trunc(v < kMin ? kMin : (v > kMax ? kMax : v)));
}

// A 64-bit sum or product kept inside 32 bits.
inline int32_t Int32Saturate(int64_t v) {
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v < kMin ? kMin : (v > kMax ? kMax : v));
}

// A scaled or rotated copy of the picture and what it was made from.
// What a transformed copy is made from and for: the picture's planes, size, type and content
// version, and the scale factors or the angle.
struct LayerCopyKey {
  const uint32_t* colourPixels = nullptr;
  const uint32_t* maskPixels = nullptr;
  int32_t sourceWidth = 0;
  int32_t sourceHeight = 0;
  int32_t sourceType = 0;
  uint32_t imageVersion = 0;
  double a = 0.0;
  double b = 0.0;
  bool operator==(const LayerCopyKey&) const = default;
};

struct LayerImageCopy {
  Surface image;
  bool made = false;
  uint32_t version = 0;  // counts the rebuilds, so that a copy made from this one can tell
  LayerCopyKey key;
  int64_t planePixels = 0;  // what the image's planes hold room for
  // Drawn without a copy last time, for `direct`: drawn so twice running, the layer gets one.
  bool drawnDirect = false;
  LayerCopyKey direct;
};

class GraphicLayer {
 public:
  GraphicLayer();   // GraphicLayerInit
  ~GraphicLayer();  // GraphicLayerDestroy
  GraphicLayer(const GraphicLayer&) = delete;
  GraphicLayer& operator=(const GraphicLayer&) = delete;

  Surface image;  // kind 1 sprites show a layer by pointing at this
  GraphicLayer* prev = nullptr;
  GraphicLayer* next = nullptr;
  int32_t number = 0;
  Surface workImage;
  uint8_t useWorkImage = 0;
  double x = 0.0;
  double y = 0.0;
  int32_t originX = 0;
  int32_t originY = 0;
  uint8_t visible = 0;
  int32_t fontSlot = 0;
  uint32_t textColour = kTextColourDefault;
  int32_t textMode = 0;
  uint32_t shadowColour = kColourDefault;
  uint32_t outlineColour = kColourDefault;
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  int32_t prevCursorX = 0;
  int32_t prevCursorY = 0;
  SurfaceRect textArea;
  int32_t keyWaitIconX = 0;
  int32_t keyWaitIconY = 0;
  int32_t keyWaitIconMode = 0;
  std::array<std::unique_ptr<Sprite>, kGraphicLayerSpriteLimit> sprites;
  int32_t spriteCount = 0;  // slots in use, empty ones between them included
  uint8_t pageFull = 0;
  GraphicLayerManager* manager = nullptr;
  int32_t moveMode = 0;
  double moveSpeedX = 0.0;
  double moveSpeedY = 0.0;
  int32_t alpha = 0;
  double transmittance = 0.0;
  double transmittanceSpeed = 0.0;
  double transmittanceTarget = 0.0;
  SurfaceRect moveBounds;
  uint8_t historyRecorded = 0;
  uint8_t scaled = 0;
  double scaleX = 0.0;
  double scaleY = 0.0;
  int32_t scaleCentreX = 0;
  int32_t scaleCentreY = 0;
  uint8_t scaleAnimating = 0;
  double scaleSpeedX = 0.0;
  double scaleSpeedY = 0.0;
  double scaleTargetX = 0.0;
  double scaleTargetY = 0.0;
  LayerImageCopy scaledImage;
  double angle = 0.0;
  int32_t rotateCentreX = 0;
  int32_t rotateCentreY = 0;
  int32_t rotateMode = 0;
  double rotateSpeed = 0.0;
  int32_t rotateTarget = 0;
  LayerImageCopy rotatedImage;
  uint8_t spritesOpaque = 0;
  // Bumped whenever `image` gets new pixels, so that the scaled and rotated copies are remade.
  uint32_t imageVersion = 0;
  // Where composition last drew the picture; a transformed layer's invalidation covers it.
  SurfaceRect drawnRect;
};

// Scale or rotation applies.
bool GraphicLayerTransformed(const GraphicLayer& layer);

// Adds what the layer shows to its manager's dirty rectangle.
bool GraphicLayerInvalidate(GraphicLayer& layer);
uint8_t GraphicLayerVisibleSet(GraphicLayer& layer, uint8_t visible);
bool GraphicLayerMove(GraphicLayer& layer, int32_t x, int32_t y);
// Code that draws into `image` in place calls this, so that transformed copies are remade.
void GraphicLayerImageChanged(GraphicLayer& layer);
// Load the picture (and a mask) into `image`, with the loaders' error boxes.
bool GraphicLayerImageLoad(GraphicLayer& layer, std::string_view name);
bool GraphicLayerImageMaskLoad(GraphicLayer& layer, std::string_view colourName,
                               std::string_view maskName);
bool GraphicLayerWorkImageCreate(GraphicLayer& layer, int32_t width, int32_t height);
bool TextCursorHome(GraphicLayer& layer);

}  // namespace tarn
