#pragma once

// A drawable item of a graphic layer: a rectangle cut from a Surface, placed relative to its
// layer, with its own copy of the frame records that animate it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/animation_table.h"
#include "graphics/surface.h"

namespace tarn {

class GraphicLayer;

// What a sprite is.
inline constexpr int32_t kSpriteEnginePicture = 0;  // input areas, choices, history, particles
inline constexpr int32_t kSpriteLayerPicture = 1;   // shows a layer's main Surface
inline constexpr int32_t kSpriteRenderedText = 3;   // owns its Surface and text
inline constexpr int32_t kSpriteOriginalGlyph = 4;  // drawn from OriginalFontSurface in `colour`
inline constexpr int32_t kSpriteGraphicGlyph = 5;   // drawn from GraphicFontSurface
inline constexpr int32_t kSpriteOwnedPicture = 6;   // owns its Surface (save thumbnail)
inline constexpr int32_t kSpriteLineFeed = 7;       // text layout marker, never drawn

// A frame that never runs out.
inline constexpr int32_t kSpriteFrameForever = 0x7FFFFFFF;

// Frame record controls.
inline constexpr int32_t kFrameShow = 0;
inline constexpr int32_t kFrameJump = 1;
inline constexpr int32_t kFramePatternSwitch = 2;

class Sprite {
 public:
  uint8_t visible = 0;
  int32_t x = 0;  // relative to the owning layer's position
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  SurfaceRect source;  // the shown frame inside `surface`
  int32_t frameTimeLeft = 0;
  Surface* surface = nullptr;  // the picture shown
  // Kinds 3 and 6 own their picture; `surface` then points here.
  std::unique_ptr<Surface> ownedSurface;
  int32_t playMode = 0;
  int32_t kind = kSpriteEnginePicture;
  GraphicLayer* layer = nullptr;
  int32_t id = 0;
  uint8_t scripted = 0;
  int32_t tag = 0;
  uint8_t animationHold = 0;
  std::array<char, 2> character{};  // a double-byte character, or one byte and 0
  std::string text;                 // a rendered string; empty for a single character
  int32_t fontSlot = 0;             // font slot (kind 3) or glyph number (kinds 4 and 5)
  uint32_t colour = 0;
  int32_t textMode = 0;
  uint32_t shadowColour = 0;
  uint32_t outlineColour = 0;
  double velocityX = 0.0;  // weather particles: pixels per millisecond
  double velocityY = 0.0;
  double exactX = 0.0;
  double exactY = 0.0;
  int32_t pattern = 0;  // -1 when the frames were given explicitly
  int32_t frameIndex = 0;
  std::vector<SpriteFrame> frames;

  int32_t frameCount() const { return static_cast<int32_t>(frames.size()); }
};

// Every field back to zero; what the sprite owned is freed.
Sprite& SpriteInit(Sprite& sprite);

// Binds to a pattern of the surface's animation table. False, sprite unchanged, when the surface
// is null or has no such pattern.
bool SpriteGraphicBind(Sprite& sprite, Surface* surface, int32_t pattern, int32_t x, int32_t y,
                       int32_t playMode, uint8_t visible);
// Binds to a copy of an explicit frame list (kept empty when the surface is null).
bool SpriteFramesBind(Sprite& sprite, Surface* surface, int32_t x, int32_t y, int32_t playMode,
                      uint8_t visible, const SpriteFrame* list, int32_t count);

// Glyph sprites of the two font graphics: `fontSlot` is the glyph, also when the font graphic
// has no such pattern (the sprite then shows nothing).
bool SpriteGraphicFontBind(Sprite& sprite, int32_t glyph, int32_t x, int32_t y);
bool SpriteOriginalFontBind(Sprite& sprite, int32_t glyph, int32_t x, int32_t y, uint32_t colour,
                            int32_t textMode, uint32_t shadowColour, uint32_t outlineColour);

// The frame interpreter.
bool SpriteAnimationRestart(Sprite* sprite);
bool SpriteFrameApply(Sprite& sprite);
bool SpriteFrameAdvance(Sprite& sprite);
bool SpriteAnimationStep(Sprite& sprite);
// One frame-clock tick of `elapsed` milliseconds for a sprite of a visible layer. True when the
// shown frame changed; its rectangle is then dirty.
bool SpriteAnimationTick(Sprite& sprite, uint32_t elapsed);
// Whether ticks count down the sprite's frame time (then frameTimeLeft is the time to its next
// frame).
bool SpriteAnimating(const Sprite& sprite);

// Copies every field; an owned picture and the frame list are copied deeply, so the copy and
// the source free their own. False (destination left as it was) when a picture copy fails.
bool SpriteCopy(Sprite& destination, const Sprite& source);
// Frees the owned picture, the text and the frame list.
void SpriteRelease(Sprite& sprite);

}  // namespace tarn
