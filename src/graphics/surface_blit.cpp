/*
 * Draws a rectangle of one surface onto another, choosing the pixel rule from the source's type.
 * Each draw clips first, giving a BlitArea inside both planes, then walks its rows through RowsOf,
 * which turns image rows into addresses in the bottom-up planes. Plain blits hand rows to the
 * active pixel kernels; the blit through a third surface and the shadow blit decide pixel by
 * pixel. Opacity is clamped to 0 to 256, where 0 is the plain copy of an opaque source.
 */
#include "graphics/surface_blit.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "graphics/pixel_kernels.h"

namespace tarn {

namespace {

constexpr uint32_t kChannels = 0x00FFFFFF;

// A clipped blit: `width` x `height` pixels from (sourceLeft, sourceTop) of the source to
// (x, y) of the target, all inside both planes.
struct BlitArea {
  int32_t x, y, sourceLeft, sourceTop, width, height;
};

// Clips in 64 bits, so that unbounded clip rectangles and far positions cannot overflow.
std::optional<BlitArea> BlitClip(int64_t x, int64_t y, const Surface& source, int64_t left,
                                 int64_t top, int64_t right, int64_t bottom, int64_t limitWidth,
                                 int64_t limitHeight) {
  // A negative target position cuts the same amount off the source: x = -3 with left = 10 becomes
  // x = 0 with left = 13. Below, a negative source edge moves the target instead.
  if (x < 0) left -= x, x = 0;
  if (y < 0) top -= y, y = 0;
  if (left < 0) x -= left, left = 0;
  if (top < 0) y -= top, top = 0;
  right = std::min<int64_t>(right, source.width);
  bottom = std::min<int64_t>(bottom, source.height);
  // The far edges are cut last, from the corrected start: x = 90, left = 0, right = 20 and a limit
  // of 100 give right = 100 - 90 + 0 = 10.
  if (x + (right - left) > limitWidth) right = limitWidth - x + left;
  if (y + (bottom - top) > limitHeight) bottom = limitHeight - y + top;
  // Only a reversed range is refused. Equal edges pass as an area of zero width or height, which
  // the row loops must cope with.
  if (left > right || top > bottom) return std::nullopt;
  return BlitArea{static_cast<int32_t>(x),
                  static_cast<int32_t>(y),
                  static_cast<int32_t>(left),
                  static_cast<int32_t>(top),
                  static_cast<int32_t>(right - left),
                  static_cast<int32_t>(bottom - top)};
}

std::optional<BlitArea> BlitClip(const Surface& target, int32_t x, int32_t y, const Surface& source,
                                 SurfaceRect r) {
  return BlitClip(x, y, source, r.left, r.top, r.right, r.bottom, target.width, target.height);
}

uint32_t OpacityClamp(int32_t opacity) {
  return static_cast<uint32_t>(std::clamp(opacity, 0, 256));
}

// Row j of the area in the target's and the source's planes. The loops walk j downwards: rows
// lie bottom-up, so that walks the memory upwards, as the prefetchers like best.
struct BlitRows {
  uint32_t* target;
  const uint32_t* source;
  const uint32_t* mask;  // null without a mask plane
};

BlitRows RowsOf(Surface& target, const Surface& source, const BlitArea& a, int32_t j) {
  // Image row 0 is the last row in memory: in a target 10 high, a.y = 2 and j = 0 give memory row
  // 7.
  const size_t targetRow = static_cast<size_t>(target.height - 1 - (a.y + j)) * target.width;
  const size_t sourceRow =
      static_cast<size_t>(source.height - 1 - (a.sourceTop + j)) * source.width;
  const uint32_t* mask =
      source.maskPixels != nullptr ? source.maskPixels + sourceRow + a.sourceLeft : nullptr;
  return {target.colourPixels + targetRow + a.x, source.colourPixels + sourceRow + a.sourceLeft,
          mask};
}

void RowsCopy(Surface& target, const Surface& source, const BlitArea& a) {
  // Whole rows of planes of one width lie back to back: one move.
  if (a.width == target.width && a.width == source.width && a.height > 0) {
    // The bottom image row has the lowest address, so the block starts there. Equal widths imply
    // that a.x and a.sourceLeft are 0, and the height test keeps an empty area from asking for row
    // -1.
    const BlitRows last = RowsOf(target, source, a, a.height - 1);
    std::memmove(last.target, last.source, static_cast<size_t>(a.width) * a.height * 4);
    return;
  }
  for (int32_t j = a.height - 1; j >= 0; --j) {
    const BlitRows rows = RowsOf(target, source, a, j);
    std::memmove(rows.target, rows.source, static_cast<size_t>(a.width) * 4);
  }
}

// Type 1 with a weight, and type 2 without its mask plane, which draws by the same rule.
void RowsOpacity(Surface& target, const Surface& source, const BlitArea& a, uint32_t opacity) {
  const uint32_t weight = PixelOpacityWeight(opacity);
  // The weight is the share the target keeps: 255 leaves it untouched and 0 is a plain copy, so
  // neither needs a kernel.
  if (weight == 255) return;
  if (weight == 0) return RowsCopy(target, source, a);
  const PixelKernels& k = PixelKernelsActive();
  // Whole rows of planes of one width lie back to back: one call, in the same order.
  if (a.width == target.width && a.width == source.width && a.height > 0) {
    const BlitRows last = RowsOf(target, source, a, a.height - 1);
    k.opacityMix(last.target, last.source, a.width * a.height, weight);
    return;
  }
  for (int32_t j = a.height - 1; j >= 0; --j) {
    const BlitRows rows = RowsOf(target, source, a, j);
    k.opacityMix(rows.target, rows.source, a.width, weight);
  }
}

bool SurfacesDrawable(const Surface& target, const Surface& source) {
  return target.colourPixels != nullptr && source.colourPixels != nullptr;
}

// The value SurfaceBlit would store for one pixel of a type 1 to 3 source, or nothing.
std::optional<uint32_t> BlitRule(const Surface& source, uint32_t s, uint32_t d, const uint32_t* m,
                                 uint32_t opacity, uint32_t key) {
  switch (source.type) {
    case kSurfaceOpaque:
      return opacity == 0 ? std::optional<uint32_t>(s)
                          : PixelOpacityRule(s, d, PixelOpacityWeight(opacity));
    case kSurfaceMasked:
      return PixelMaskedRule(s, d, m != nullptr ? *m : 0, opacity);
    case kSurfaceKeyed:
      return PixelKeyedRule(s, key);
  }
  return std::nullopt;
}

// Scales each channel by its weight over 256 and leaves the top byte zero: 200 with weight 128
// gives 200 * 128 >> 8 = 100.
uint32_t ShadowPixel(uint32_t d, uint32_t shape) {
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const uint32_t w = (shape >> (8 * c)) & 0xFF;
    out |= (((d >> (8 * c)) & 0xFF) * w >> 8) << (8 * c);
  }
  return out;
}

// The darkened target pixel under one source pixel, or nothing.
std::optional<uint32_t> ShadowRule(const Surface& source, uint32_t s, uint32_t d, const uint32_t* m,
                                   uint32_t level, uint32_t key) {
  uint32_t shape = 0;
  switch (source.type) {
    case kSurfaceOpaque:
      shape = PixelOpacityWeight(level) * 0x010101u;
      break;
    case kSurfaceMasked: {
      const uint32_t mask = m != nullptr ? *m : 0;
      shape = (mask & 0xFF000000) | (PixelWeight((mask >> 16) & 0xFF, level) << 16) |
              (PixelWeight((mask >> 8) & 0xFF, level) << 8) | PixelWeight(mask & 0xFF, level);
      break;
    }
    case kSurfaceKeyed:
      // A keyed source casts a solid shadow: each pixel other than the key turns the target black,
      // whatever the level.
      if ((s & kChannels) == key) return std::nullopt;
      return 0u;
    default:
      return std::nullopt;
  }
  // Weight 255 in all three channels means no shadow. ShadowPixel would still lower each nonzero
  // channel by one (200 * 255 >> 8 = 199), so the pixel is skipped.
  if (shape == kChannels) return std::nullopt;
  if (shape == 0) return 0u;
  return ShadowPixel(d, shape);
}

// Intersects the target rectangle with `clip` and shifts the source rectangle to match. With x =
// 10, source 0 to 50 and clip 20 to 40, x becomes 20 and the source 10 to 30. Rectangles that lie
// apart give a reversed range, which BlitClip then refuses.
SurfaceRect ClipFirst(int32_t& x, int32_t& y, SurfaceRect r, SurfaceRect clip) {
  const int64_t left = std::max<int64_t>(x, clip.left);
  const int64_t top = std::max<int64_t>(y, clip.top);
  const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + r.right - r.left, clip.right);
  const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + r.bottom - r.top, clip.bottom);
  auto narrow = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  // Needs the old x and y, so they are overwritten only afterwards.
  const SurfaceRect moved{narrow(left - x + r.left), narrow(top - y + r.top),
                          narrow(right - x + r.left), narrow(bottom - y + r.top)};
  x = narrow(left);
  y = narrow(top);
  return moved;
}

}  // namespace

// True only for an opaque source at opacity 0, the plain copy; the other draws return false, as a
// refused one does. Keyed, additive and subtractive sources ignore the opacity.
bool SurfaceBlit(Surface& target, int32_t x, int32_t y, const Surface& source,
                 SurfaceRect sourceRect, int32_t opacity) {
  if (!SurfacesDrawable(target, source)) return false;
  const auto area = BlitClip(target, x, y, source, sourceRect);
  if (!area) return false;
  const uint32_t o = OpacityClamp(opacity);
  const PixelKernels& k = PixelKernelsActive();
  switch (source.type) {
    case kSurfaceOpaque:
      if (o == 0) {
        RowsCopy(target, source, *area);
        return true;
      }
      RowsOpacity(target, source, *area, o);
      return false;
    case kSurfaceMasked:
      if (source.maskPixels == nullptr) {
        RowsOpacity(target, source, *area, o);
        return false;
      }
      for (int32_t j = area->height - 1; j >= 0; --j) {
        const BlitRows rows = RowsOf(target, source, *area, j);
        k.maskedMix(rows.target, rows.source, rows.mask, area->width, o);
      }
      return false;
    case kSurfaceKeyed: {
      // The key is the first pixel in memory, the bottom left of the whole picture, even when the
      // source rectangle does not include it; its top byte is ignored.
      const uint32_t key = source.colourPixels[0] & kChannels;
      for (int32_t j = area->height - 1; j >= 0; --j) {
        const BlitRows rows = RowsOf(target, source, *area, j);
        k.keyedCopy(rows.target, rows.source, area->width, key);
      }
      return false;
    }
    case kSurfaceAdditive:
    case kSurfaceSubtractive: {
      const auto rule = source.type == kSurfaceAdditive ? k.additive : k.subtractive;
      for (int32_t j = area->height - 1; j >= 0; --j) {
        const BlitRows rows = RowsOf(target, source, *area, j);
        rule(rows.target, rows.source, rows.mask, area->width);
      }
      return false;
    }
  }
  return false;
}

bool SurfaceCopy(Surface& target, int32_t x, int32_t y, const Surface& source,
                 SurfaceRect sourceRect) {
  // Opacity 0 removes only the extra fading: a masked or keyed source is still drawn by its own
  // rule.
  return SurfaceBlit(target, x, y, source, sourceRect, 0);
}

bool SurfaceBlitClipped(Surface& target, int32_t x, int32_t y, const Surface& source,
                        SurfaceRect sourceRect, SurfaceRect clip, int32_t opacity) {
  const SurfaceRect moved = ClipFirst(x, y, sourceRect, clip);
  return SurfaceBlit(target, x, y, source, moved, opacity);
}

// `third` holds one weight per channel: 0xFFFFFF takes the new pixel and 0 keeps the old one, both
// unchanged. The comparison covers the top byte too, so a third pixel with a nonzero top byte
// takes neither shortcut.
uint32_t PixelMix(uint32_t oldPixel, uint32_t newPixel, uint32_t third) {
  if (third == kChannels) return newPixel;
  if (third == 0) return oldPixel;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    const int shift = 8 * c;
    out |= PixelChannelMix((oldPixel >> shift) & 0xFF, (newPixel >> shift) & 0xFF,
                           (third >> shift) & 0xFF)
           << shift;
  }
  return out;
}

bool SurfaceBlitThroughMask(Surface& target, int32_t x, int32_t y, const Surface& source,
                            SurfaceRect sourceRect, int32_t opacity, const Surface& third) {
  // Additive and subtractive sources have no rule in BlitRule, so they are refused here.
  if (source.type < kSurfaceOpaque || source.type > kSurfaceKeyed) return false;
  if (!SurfacesDrawable(target, source) || third.colourPixels == nullptr) return false;
  // The third surface lies over the target from the same top left corner, so the smaller of the
  // two sizes bounds the area.
  const auto area =
      BlitClip(x, y, source, sourceRect.left, sourceRect.top, sourceRect.right, sourceRect.bottom,
               std::min(target.width, third.width), std::min(target.height, third.height));
  if (!area) return false;
  const uint32_t o = OpacityClamp(opacity);
  const uint32_t key = source.colourPixels[0] & kChannels;
  for (int32_t j = area->height - 1; j >= 0; --j) {
    const BlitRows rows = RowsOf(target, source, *area, j);
    // Read at the target's position, not the source's; Row uses the third surface's own size,
    // which may differ from the target's.
    const uint32_t* thirdRow = third.Row(third.colourPixels, area->y + j) + area->x;
    for (int32_t i = 0; i < area->width; ++i) {
      const uint32_t* m = rows.mask != nullptr ? &rows.mask[i] : nullptr;
      // BlitRule gives what an ordinary blit would store, then the third surface decides per
      // channel how much of that replaces the old pixel. Without a value from the rule the pixel
      // stays.
      if (const auto out = BlitRule(source, rows.source[i], rows.target[i], m, o, key)) {
        rows.target[i] = PixelMix(rows.target[i], *out, thirdRow[i]);
      }
    }
  }
  return false;
}

// Only the source's shape counts: its colours serve just to find key pixels. Additive and
// subtractive sources leave the target unchanged, and the result is false in all cases.
bool SurfaceShadowBlit(Surface& target, int32_t x, int32_t y, const Surface& source,
                       SurfaceRect sourceRect, int32_t level) {
  if (!SurfacesDrawable(target, source)) return false;
  const auto area = BlitClip(target, x, y, source, sourceRect);
  if (!area) return false;
  const uint32_t l = OpacityClamp(level);
  const uint32_t key = source.colourPixels[0] & kChannels;
  for (int32_t j = area->height - 1; j >= 0; --j) {
    const BlitRows rows = RowsOf(target, source, *area, j);
    for (int32_t i = 0; i < area->width; ++i) {
      const uint32_t* m = rows.mask != nullptr ? &rows.mask[i] : nullptr;
      if (const auto out = ShadowRule(source, rows.source[i], rows.target[i], m, l, key)) {
        rows.target[i] = *out;
      }
    }
  }
  return false;
}

bool SurfaceShadowBlitClipped(Surface& target, int32_t x, int32_t y, const Surface& source,
                              SurfaceRect sourceRect, SurfaceRect clip, int32_t level) {
  // ClipFirst also changes x and y, so it has to run before they are passed on.
  const SurfaceRect moved = ClipFirst(x, y, sourceRect, clip);
  return SurfaceShadowBlit(target, x, y, source, moved, level);
}

}  // namespace tarn
