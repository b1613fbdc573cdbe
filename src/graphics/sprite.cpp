/*
 * Plays frame animations on sprites and manages the picture a sprite shows. Binding gives a sprite
 * its own copy of a list of frame records, from a surface's pattern table or from the caller, and
 * restarts it. From then on a tick subtracts elapsed time, and once the time left runs out it
 * advances the frame index and applies the record there until a frame has time left. The frame
 * index, time left and play mode in the sprite are the whole playback state, and a record can
 * change each of them. The render lock that guards sprites is not taken here directly, so the
 * caller has to hold it.
 */
#include "graphics/sprite.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/sprite_array.h"
#include "graphics/surface_load.h"

namespace tarn {

namespace {

// A lag of more frames than this is dropped rather than caught up in one tick.
constexpr int32_t kCatchUpLimit = 65536;

bool ModeIn(int32_t mode, std::initializer_list<int32_t> modes) {
  return std::find(modes.begin(), modes.end(), mode) != modes.end();
}

// In these modes a frame's duration is added to the time left, so lateness carries over. With -20
// left, a frame of 100 gets 80 in mode 102 but the full 100 in mode 2.
bool ModeAccumulates(int32_t mode) {
  return mode >= 102 && mode <= 107;
}

// Copies the records of a pattern of the surface's table into the sprite. False when the
// surface has no such pattern.
bool PatternCopy(Sprite& sprite, const Surface* surface, int32_t pattern) {
  if (surface == nullptr) return false;
  const AnimationTable& table = surface->animation;
  // The two vectors are checked besides the count because the count alone does not prove that they
  // hold an entry for this pattern.
  if (pattern < 0 || pattern >= table.patternCount ||
      static_cast<size_t>(pattern) >= table.patternStart.size() ||
      static_cast<size_t>(pattern) >= table.patternLength.size()) {
    return false;
  }
  // The range is cut to the records that exist: with 10 records, start 8 and length 5 give records
  // 8 and 9. A negative length gives an empty list, which still counts as success.
  const int64_t size = static_cast<int64_t>(table.records.size());
  const int64_t start = std::clamp<int64_t>(table.patternStart[pattern], 0, size);
  const int64_t end = std::clamp<int64_t>(start + table.patternLength[pattern], start, size);
  sprite.frames.assign(table.records.begin() + start, table.records.begin() + end);
  return true;
}

// How many jumps and pattern switches one apply may follow: a chain that does not cycle visits
// each record at most once.
int32_t ChainLimit(const Sprite& sprite) {
  // A list of 3 frames on a surface with 40 records allows 44 steps. The surface's records count
  // too, since a pattern switch can lead to any of them.
  const int64_t records = sprite.surface != nullptr ? sprite.surface->animation.recordCount : 0;
  return Int32Saturate(sprite.frameCount() + std::max<int64_t>(records, 0) + 1);
}

// Bad frame data ends the animation on the frame shown.
bool FramesStop(Sprite& sprite) {
  sprite.frameTimeLeft = kSpriteFrameForever;
  return true;
}

void FrameShow(Sprite& sprite, const SpriteFrame& r) {
  // Must come before the duration is used, because the new mode decides whether time accumulates.
  if (r.newPlayMode != 0) sprite.playMode = r.newPlayMode;
  sprite.width = r.width;
  sprite.height = r.height;
  sprite.source = {r.x, r.y, Int32Saturate(int64_t{r.x} + r.width),
                   Int32Saturate(int64_t{r.y} + r.height)};
  if (ModeAccumulates(sprite.playMode)) {
    sprite.frameTimeLeft = Int32Saturate(int64_t{sprite.frameTimeLeft} + r.duration);
  } else {
    sprite.frameTimeLeft = r.duration;
  }
  // A single record has no successor, so its duration is overridden whatever it says.
  if (sprite.frameCount() == 1) sprite.frameTimeLeft = kSpriteFrameForever;
}

// Advances and applies until the current frame has time left. Frame lists whose durations never
// add up to a positive time stop on the frame reached after one pass without progress.
void FramesCatchUp(Sprite& sprite) {
  // Highest time left seen so far; only a step that beats it counts as progress. Lag of -250 over
  // frames of 100 in mode 102 goes -150, -50, 50 and ends after three steps.
  int32_t best = sprite.frameTimeLeft;
  int32_t stale = 0;
  for (int32_t steps = 0; sprite.frameTimeLeft < 1; ++steps) {
    if (steps == kCatchUpLimit) {
      // One unit of time ends the loop and leaves the animation running from this frame.
      sprite.frameTimeLeft = 1;
      return;
    }
    if (!SpriteFrameAdvance(sprite)) return;
    SpriteFrameApply(sprite);
    // Two frames of duration 0 in mode 102 never raise the time left, so the fourth step without
    // progress stops the animation.
    if (sprite.frameTimeLeft > best) {
      best = sprite.frameTimeLeft;
      stale = 0;
    } else if (++stale > sprite.frameCount() + 1) {
      FramesStop(sprite);
      return;
    }
  }
}

// A copy of a picture with its own planes.
std::unique_ptr<Surface> SurfaceDuplicate(const Surface& source) {
  auto copy = std::make_unique<Surface>();
  if (source.colourPixels != nullptr) {
    const bool made =
        source.colourPlane.bitmap
            ? SurfaceCreate(*copy, source.width, source.height, source.bitDepth)
            : SurfaceMemoryCreate(*copy, source.width, source.height, source.bitDepth);
    if (!made) return nullptr;
    // Memory planes have slack at the end of each row and bitmap planes do not, so the byte count
    // depends on the kind of plane. A pixel takes 4 bytes whatever the bit depth, and the mask is
    // copied with the same size.
    const size_t row = static_cast<size_t>(source.width) +
                       (source.colourPlane.bitmap ? 0 : kSurfaceMemoryRowSlack);
    const size_t bytes = row * static_cast<size_t>(source.height) * 4;
    std::memcpy(copy->colourPixels, source.colourPixels, bytes);
    if (source.maskPixels != nullptr) {
      if (!SurfaceMaskCreate(*copy)) return nullptr;
      std::memcpy(copy->maskPixels, source.maskPixels, bytes);
    }
  }
  copy->type = source.type;
  copy->shaderMode = source.shaderMode;
  copy->bitDepth = source.bitDepth;
  copy->width = source.width;
  copy->height = source.height;
  copy->colourFileName = source.colourFileName;
  copy->maskFileName = source.maskFileName;
  copy->animation = source.animation;
  return copy;
}

}  // namespace

Sprite& SpriteInit(Sprite& sprite) {
  sprite = Sprite();
  return sprite;
}

bool SpriteGraphicBind(Sprite& sprite, Surface* surface, int32_t pattern, int32_t x, int32_t y,
                       int32_t playMode, uint8_t visible) {
  // The pattern is first copied into a temporary sprite, so a bad pattern number returns false
  // with the target sprite unchanged.
  Sprite bound;
  if (!PatternCopy(bound, surface, pattern)) return false;
  sprite.surface = surface;
  sprite.x = x;
  sprite.y = y;
  sprite.pattern = pattern;
  sprite.frameIndex = 0;
  sprite.frameTimeLeft = 0;
  sprite.frames = std::move(bound.frames);
  sprite.playMode = playMode;
  SpriteAnimationRestart(&sprite);
  sprite.visible = visible;
  return true;
}

bool SpriteFramesBind(Sprite& sprite, Surface* surface, int32_t x, int32_t y, int32_t playMode,
                      uint8_t visible, const SpriteFrame* list, int32_t count) {
  sprite.surface = surface;
  // No pattern of the surface is in use, as the records come from the caller. They are copied, so
  // the caller's array may go away afterwards.
  sprite.pattern = -1;
  sprite.x = x;
  sprite.y = y;
  sprite.frameIndex = 0;
  sprite.frameTimeLeft = 0;
  sprite.frames.clear();
  if (surface != nullptr && list != nullptr && count > 0) sprite.frames.assign(list, list + count);
  sprite.playMode = playMode;
  SpriteAnimationRestart(&sprite);
  sprite.visible = visible;
  return true;
}

bool SpriteGraphicFontBind(Sprite& sprite, int32_t glyph, int32_t x, int32_t y) {
  SpriteGraphicBind(sprite, &GraphicFontSurface, glyph, x, y, 0, 1);
  sprite.fontSlot = glyph;
  sprite.kind = kSpriteGraphicGlyph;
  return true;
}

bool SpriteOriginalFontBind(Sprite& sprite, int32_t glyph, int32_t x, int32_t y, uint32_t colour,
                            int32_t textMode, uint32_t shadowColour, uint32_t outlineColour) {
  SpriteGraphicBind(sprite, &OriginalFontSurface, glyph, x, y, 0, 1);
  sprite.fontSlot = glyph;
  sprite.colour = colour;
  sprite.textMode = textMode;
  sprite.shadowColour = shadowColour;
  sprite.outlineColour = outlineColour;
  sprite.kind = kSpriteOriginalGlyph;
  return true;
}

// Only the one-shot modes choose a starting frame here: 4 and 104 the first, 5 and 105 the last.
// Looping modes continue from the current index. The time left is cleared first so that
// accumulating modes do not inherit old time.
bool SpriteAnimationRestart(Sprite* sprite) {
  if (sprite == nullptr) return false;
  if (ModeIn(sprite->playMode, {4, 104})) sprite->frameIndex = 0;
  if (ModeIn(sprite->playMode, {5, 105}))
    sprite->frameIndex = std::max(0, sprite->frameCount() - 1);
  sprite->frameTimeLeft = 0;
  SpriteFrameApply(*sprite);
  FramesCatchUp(*sprite);
  return true;
}

bool SpriteFrameApply(Sprite& sprite) {
  if (sprite.frames.empty()) return false;
  for (int32_t budget = ChainLimit(sprite); budget > 0; --budget) {
    if (sprite.frameIndex < 0 || sprite.frameIndex >= sprite.frameCount()) {
      return FramesStop(sprite);
    }
    // Taken by value because a pattern switch clears the list and still reads the record
    // afterwards.
    const SpriteFrame r = sprite.frames[sprite.frameIndex];
    switch (r.control) {
      case kFrameShow:
        FrameShow(sprite, r);
        return true;
      case kFrameJump:
        if (r.x < 0 || r.x >= sprite.frameCount()) return FramesStop(sprite);
        sprite.frameIndex = r.x;
        break;
      case kFramePatternSwitch:
        sprite.pattern = r.x;
        sprite.frameIndex = 0;
        sprite.frames.clear();
        PatternCopy(sprite, sprite.surface, r.x);
        // An unknown or empty pattern leaves the size and source rectangle of the last frame
        // shown, and with no records left the sprite cannot advance.
        if (sprite.frames.empty()) return true;
        break;
      default:
        return true;
    }
  }
  // Jumps and switches that form a cycle.
  return FramesStop(sprite);
}

bool SpriteFrameAdvance(Sprite& sprite) {
  const int32_t mode = sprite.playMode;
  const int32_t last = sprite.frameCount() - 1;
  // With no frame or just one there is nowhere to go.
  if (last < 1) return false;
  if (ModeIn(mode, {2, 6, 102, 106})) {
    sprite.frameIndex = sprite.frameIndex >= last ? 0 : sprite.frameIndex + 1;
    return true;
  }
  if (ModeIn(mode, {3, 7, 103, 107})) {
    sprite.frameIndex = sprite.frameIndex <= 0 ? last : sprite.frameIndex - 1;
    return true;
  }
  if (ModeIn(mode, {4, 104})) {
    if (sprite.frameIndex < last) {
      ++sprite.frameIndex;
      return true;
    }
    // Playing once forward ends here: the index stays on the last frame, and the special time
    // value keeps later ticks from touching the sprite.
    sprite.frameTimeLeft = kSpriteFrameForever;
    return false;
  }
  if (ModeIn(mode, {5, 105})) {
    if (sprite.frameIndex > 0) {
      --sprite.frameIndex;
      return true;
    }
    sprite.frameIndex = 0;
    sprite.frameTimeLeft = kSpriteFrameForever;
    return false;
  }
  return false;
}

bool SpriteAnimationStep(Sprite& sprite) {
  if (sprite.playMode == 0 || sprite.playMode == 1 || sprite.frameCount() < 2) return false;
  // True here means only that the sprite is animated; the frame has not changed.
  if (sprite.frameTimeLeft > 0) return true;
  FramesCatchUp(sprite);
  return true;
}

bool SpriteAnimating(const Sprite& sprite) {
  return sprite.surface != nullptr && sprite.visible == 1 && sprite.playMode != 0 &&
         sprite.playMode != 1 && sprite.animationHold == 0 &&
         sprite.frameTimeLeft != kSpriteFrameForever;
}

bool SpriteAnimationTick(Sprite& sprite, uint32_t elapsed) {
  if (!SpriteAnimating(sprite)) return false;
  // Worked out in 64 bits, since the elapsed time can exceed the signed 32-bit range. The result
  // may go negative, and that remainder is the lag the catch-up works off.
  const int64_t left = int64_t{sprite.frameTimeLeft} - elapsed;
  sprite.frameTimeLeft = Int32Saturate(left);
  if (left > 0) return false;
  if (!SpriteAnimationStep(sprite)) return false;
  SpriteInvalidate(sprite);
  return true;
}

bool SpriteCopy(Sprite& destination, const Sprite& source) {
  std::unique_ptr<Surface> picture;
  // An owned picture is duplicated before anything is written, so a failed duplication leaves the
  // destination as it was.
  if (source.ownedSurface != nullptr) {
    picture = SurfaceDuplicate(*source.ownedSurface);
    if (picture == nullptr) return false;
  }
  destination.visible = source.visible;
  destination.x = source.x;
  destination.y = source.y;
  destination.width = source.width;
  destination.height = source.height;
  destination.source = source.source;
  destination.frameTimeLeft = source.frameTimeLeft;
  // A pointer to the source's own picture is redirected to the duplicate; a shared surface stays
  // shared. This has to precede the move below, which empties the local pointer.
  destination.surface =
      source.surface == source.ownedSurface.get() && picture ? picture.get() : source.surface;
  destination.ownedSurface = std::move(picture);
  destination.playMode = source.playMode;
  destination.kind = source.kind;
  destination.layer = source.layer;
  destination.id = source.id;
  destination.scripted = source.scripted;
  destination.tag = source.tag;
  destination.animationHold = source.animationHold;
  destination.character = source.character;
  destination.text = source.text;
  destination.fontSlot = source.fontSlot;
  destination.colour = source.colour;
  destination.textMode = source.textMode;
  destination.shadowColour = source.shadowColour;
  destination.outlineColour = source.outlineColour;
  destination.velocityX = source.velocityX;
  destination.velocityY = source.velocityY;
  destination.exactX = source.exactX;
  destination.exactY = source.exactY;
  destination.pattern = source.pattern;
  destination.frameIndex = source.frameIndex;
  destination.frames = source.frames;
  return true;
}

void SpriteRelease(Sprite& sprite) {
  if (sprite.ownedSurface != nullptr) {
    // Compared before the picture is freed, so no dangling pointer remains. A surface the sprite
    // does not own stays attached.
    if (sprite.surface == sprite.ownedSurface.get()) sprite.surface = nullptr;
    sprite.ownedSurface.reset();
  }
  sprite.text.clear();
  sprite.frames.clear();
}

}  // namespace tarn
