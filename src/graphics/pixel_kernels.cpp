/*
 * Computes pixels for blits, filters, scaling and transitions, one row or plane at a time. The
 * Pixel...Rule functions decide a single pixel, and an empty result means the target keeps what it
 * has; the Plain loops apply them along a row. The loops are gathered in a PixelKernels table, and
 * PixelKernelsActive returns the table installed through PixelKernelsUse, or PixelKernelsFast when
 * none was. In the mixes a weight is the share of the second pixel, which is the old target in a
 * blit and the new picture in a transition.
 */
#include "graphics/pixel_kernels.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace tarn {

namespace {

constexpr uint32_t kChannels = 0x00FFFFFF;

// Channel 0 is blue, 1 green, 2 red and 3 the top byte: for 0x00112233, channel 0 is 0x33.
constexpr uint32_t Channel(uint32_t pixel, int c) {
  return (pixel >> (8 * c)) & 0xFF;
}

// The top byte is not mixed and comes out as 0, unlike the rules' shortcuts that return the source
// pixel whole.
uint32_t MixPixel(uint32_t s, uint32_t d, uint32_t wb, uint32_t wg, uint32_t wr) {
  return PixelChannelMix(Channel(s, 0), Channel(d, 0), wb) |
         (PixelChannelMix(Channel(s, 1), Channel(d, 1), wg) << 8) |
         (PixelChannelMix(Channel(s, 2), Channel(d, 2), wr) << 16);
}

void PlainOpacityMix(uint32_t* target, const uint32_t* source, int32_t count, uint32_t weight) {
  for (int32_t i = 0; i < count; ++i) {
    if (const auto out = PixelOpacityRule(source[i], target[i], weight)) target[i] = *out;
  }
}

void PlainMaskedMix(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count,
                    uint32_t opacity) {
  for (int32_t i = 0; i < count; ++i) {
    if (const auto out = PixelMaskedRule(source[i], target[i], mask[i], opacity)) target[i] = *out;
  }
}

void PlainKeyedCopy(uint32_t* target, const uint32_t* source, int32_t count, uint32_t key) {
  for (int32_t i = 0; i < count; ++i) {
    if (const auto out = PixelKeyedRule(source[i], key)) target[i] = *out;
  }
}

// A null mask means no mask at all, so it is passed on as null and never indexed. PlainMaskedMix,
// in contrast, needs a mask for the whole row.
void PlainAdditive(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const auto out = PixelAdditiveRule(source[i], target[i], mask != nullptr ? &mask[i] : nullptr);
    if (out) target[i] = *out;
  }
}

void PlainSubtractive(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                      int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const auto out =
        PixelSubtractiveRule(source[i], target[i], mask != nullptr ? &mask[i] : nullptr);
    if (out) target[i] = *out;
  }
}

void PlainGrey(uint32_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pixels[i];
    // The weights add up to 10, so the result stays within a byte. Red 200, green 100 and blue 50
    // give 1250 / 10 = 125, which the multiplication below copies into all three colour bytes.
    const uint32_t v = (3 * Channel(p, 2) + 6 * Channel(p, 1) + Channel(p, 0)) / 10;
    pixels[i] = (p & 0xFF000000) | v * 0x010101u;
  }
}

void PlainSepia(uint32_t* pixels, int32_t count) {
  for (int32_t i = 0; i < count; ++i) pixels[i] = PixelSepia(pixels[i]);
}

void PlainNegative(uint32_t* pixels, int32_t count) {
  // Flipping the bits of a byte gives 255 minus its value; the top byte is kept, and a second pass
  // restores the picture.
  for (int32_t i = 0; i < count; ++i) pixels[i] ^= kChannels;
}

// Sums through a row buffer of 16-bit sums, as the glyph shrinker always has.
void PlainShrink4(PixelPlane target, PixelPlane source, int32_t rows, int32_t columns) {
  // One sum covers 16 pixels, at most 16 x 255 = 4080, which fits 16 bits. The source must hold 4
  // x rows by 4 x columns pixels, as nothing is checked here.
  std::vector<uint16_t> sums(static_cast<size_t>(columns) * 4);
  for (int32_t r = 0; r < rows; ++r) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int32_t j = 0; j < 4; ++j) {
      const uint32_t* in = source.pixels + static_cast<size_t>(4 * r + j) * source.width;
      for (int32_t c = 0; c < columns; ++c) {
        for (int32_t i = 0; i < 4; ++i) {
          for (int ch = 0; ch < 4; ++ch) sums[4 * c + ch] += Channel(in[4 * c + i], ch);
        }
      }
    }
    uint32_t* out = target.pixels + static_cast<size_t>(r) * target.width;
    for (int32_t c = 0; c < columns; ++c) {
      uint32_t p = 0;
      // All four channels are averaged, the top byte too, and the division rounds down.
      for (int ch = 0; ch < 4; ++ch) p |= static_cast<uint32_t>(sums[4 * c + ch] / 16) << (8 * ch);
      out[c] = p;
    }
  }
}

}  // namespace

void PixelStretchSpan(int32_t i, int32_t n, int32_t start, int32_t size, int32_t limit,
                      int32_t& first, int32_t& last) {
  // Target pixel i of n covers the source from i x size / n up to (i + 1) x size / n. Shrinking 10
  // to 4, pixel 1 covers 2 to 5, the end excluded. Enlarging 2 to 4, pixel 0 would cover 0 to 0,
  // so the span is widened to one pixel. n must not be 0. A span outside the source is clamped to
  // an empty one.
  const int64_t a = static_cast<int64_t>(i) * size / n;
  const int64_t b = std::max<int64_t>(static_cast<int64_t>(i + 1) * size / n, a + 1);
  first = static_cast<int32_t>(std::clamp<int64_t>(start + a, 0, limit));
  last = static_cast<int32_t>(std::clamp<int64_t>(start + b, 0, limit));
}

namespace {

void PlainStretch(PixelPlane target, int32_t x, int32_t y, int32_t width, int32_t height,
                  PixelPlane source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                  int32_t sourceHeight) {
  for (int32_t j = 0; j < height; ++j) {
    // Pixels off the target are skipped one by one while the spans still use the full width and
    // height, so clipping does not alter the scale.
    const int64_t ty = static_cast<int64_t>(y) + j;
    if (ty < 0 || ty >= target.height) continue;
    int32_t top, bottom;
    PixelStretchSpan(j, height, sourceY, sourceHeight, source.height, top, bottom);
    for (int32_t i = 0; i < width; ++i) {
      const int64_t tx = static_cast<int64_t>(x) + i;
      if (tx < 0 || tx >= target.width) continue;
      int32_t left, right;
      PixelStretchSpan(i, width, sourceX, sourceWidth, source.width, left, right);
      // Where the source rectangle reaches past its picture there is nothing to average, and the
      // target pixel stays as it was.
      if (left >= right || top >= bottom) continue;
      uint32_t sums[4] = {0, 0, 0, 0};
      for (int32_t sy = top; sy < bottom; ++sy) {
        // Coordinates count from the top while rows are stored from the bottom up, so both planes
        // are indexed from height - 1.
        const uint32_t* row =
            source.pixels + static_cast<size_t>(source.height - 1 - sy) * source.width;
        for (int32_t sx = left; sx < right; ++sx) {
          for (int ch = 0; ch < 4; ++ch) sums[ch] += Channel(row[sx], ch);
        }
      }
      const uint32_t n = static_cast<uint32_t>((right - left) * (bottom - top));
      uint32_t p = 0;
      // Adding n / 2 rounds to the nearest value: a sum of 7 over 4 pixels gives 2, not 1.
      for (int ch = 0; ch < 4; ++ch) p |= ((sums[ch] + n / 2) / n) << (8 * ch);
      target.pixels[static_cast<size_t>(target.height - 1 - ty) * target.width + tx] = p;
    }
  }
}

// Callers may pass weights well outside the range; below 0 the old pixel results, above 256 the
// new one.
uint32_t MixOne(uint32_t old, uint32_t fresh, int32_t w) {
  const uint32_t weight = static_cast<uint32_t>(std::clamp(w, 0, 256));
  return MixPixel(old, fresh, weight, weight, weight);
}

void PlainLevelBlend(uint32_t* target, const uint32_t* old, const uint32_t* fresh, int32_t count,
                     uint32_t k, uint32_t n) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      // The difference is signed and the shift rounds down. With k = 1 and n = 3, 100 towards 200
      // gives 112, and 200 towards 100 gives 187. k must lie between 0 and 2^n, where 2^n yields
      // the new value exactly; beyond that a channel could spill into its neighbour.
      const int32_t o = static_cast<int32_t>(Channel(old[i], c));
      const int32_t difference = static_cast<int32_t>(Channel(fresh[i], c)) - o;
      out |= static_cast<uint32_t>(o + ((difference * static_cast<int32_t>(k)) >> n)) << (8 * c);
    }
    target[i] = out;
  }
}

void PlainGradientMix(uint32_t* target, const uint32_t* old, const uint32_t* fresh, int32_t count,
                      int32_t weight, int32_t step) {
  // The weight changes along the row: from 0 in steps of 64, pixels 0 to 4 get 0, 64, 128, 192 and
  // 256, and the rest are new.
  for (int32_t i = 0; i < count; ++i) target[i] = MixOne(old[i], fresh[i], weight + i * step);
}

void PlainRuleSelect(uint32_t* target, const uint32_t* old, const uint32_t* fresh,
                     const uint8_t* rule, int32_t count, int32_t k) {
  // High rule values switch first. At k = 100 pixels with a rule of 155 or more are new; at k =
  // 255 all are.
  for (int32_t i = 0; i < count; ++i) target[i] = rule[i] + k >= 255 ? fresh[i] : old[i];
}

// j sweeps a soft edge through the rule picture, high values first. At j = 64 a rule up to 127
// still shows the old pixel, while 255 is mixed with weight 128; at j = 0 all are old and from j =
// 128 + 128 all are new.
void PlainRuleBlend(uint32_t* target, const uint32_t* old, const uint32_t* fresh,
                    const uint8_t* rule, int32_t count, int32_t j) {
  // The clamp gives the old pixel below 1 and the new one from 256.
  for (int32_t i = 0; i < count; ++i) target[i] = MixOne(old[i], fresh[i], rule[i] + 2 * j - 255);
}

std::atomic<const PixelKernels*> active_kernels{nullptr};

}  // namespace

std::optional<uint32_t> PixelOpacityRule(uint32_t s, uint32_t d, uint32_t weight) {
  // The weights run to 256, so 255 would still let a trace of the source through; both ends are
  // therefore settled before mixing.
  if (weight == 255) return std::nullopt;
  if (weight == 0) return s;
  return MixPixel(s, d, weight, weight, weight);
}

std::optional<uint32_t> PixelMaskedRule(uint32_t s, uint32_t d, uint32_t m, uint32_t opacity) {
  const uint32_t wb = PixelWeight(Channel(m, 0), opacity);
  const uint32_t wg = PixelWeight(Channel(m, 1), opacity);
  const uint32_t wr = PixelWeight(Channel(m, 2), opacity);
  // The shape carries the mask's own top byte, so the two shortcuts apply only where that byte is
  // 0; otherwise the pixel is mixed channel by channel.
  const uint32_t shape = (m & 0xFF000000) | (wr << 16) | (wg << 8) | wb;
  if (shape == kChannels) return std::nullopt;
  if (shape == 0) return s;
  return MixPixel(s, d, wb, wg, wr);
}

std::optional<uint32_t> PixelKeyedRule(uint32_t s, uint32_t key) {
  // The source's top byte is ignored in the comparison, so the key must have a top byte of 0 to
  // match.
  if ((s & kChannels) == key) return std::nullopt;
  return s;
}

std::optional<uint32_t> PixelAdditiveRule(uint32_t s, uint32_t d, const uint32_t* m) {
  // The whole mask word is compared, top byte included. Black in the mask copies the source
  // instead of adding it, and a value between black and white adds at full strength.
  if (m != nullptr && *m == kChannels) return std::nullopt;
  if (m != nullptr && *m == 0) return s;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c)
    out |= std::min<uint32_t>(255, Channel(d, c) + Channel(s, c)) << (8 * c);
  return out;
}

std::optional<uint32_t> PixelSubtractiveRule(uint32_t s, uint32_t d, const uint32_t* m) {
  if (m != nullptr && (*m & kChannels) == kChannels) return std::nullopt;
  if (m != nullptr && (*m & kChannels) == 0) return s;
  uint32_t out = 0;
  for (int c = 0; c < 3; ++c) {
    // Adding and taking off 255 darkens: 200 and 100 give 45, 100 and 100 stop at 0. A white
    // source leaves the target's colour unchanged.
    const int32_t v = static_cast<int32_t>(Channel(d, c) + Channel(s, c)) - 255;
    out |= static_cast<uint32_t>(std::max(0, v)) << (8 * c);
  }
  return out;
}

uint32_t PixelSepia(uint32_t pixel) {
  constexpr double k = 0.003921569f;
  constexpr double blue = 0.114f, red = 0.299f, green = 0.587f;
  // Brightness on a scale of 0 to 1, to which each channel then adds its own offset. White becomes
  // about 255, 252, 213 in red, green, blue, and black becomes 20, 0, 0.
  const double l =
      Channel(pixel, 0) * k * blue + Channel(pixel, 2) * k * red + Channel(pixel, 1) * k * green;
  const double r = static_cast<float>(l + 0.078512);
  const double g = static_cast<float>(l - 0.00868);
  const double b = l - 0.16125199;
  auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 1.0) * 255); };
  return (pixel & 0xFF000000) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

const PixelKernels& PixelKernelsPlain() {
  // The entries are matched by position, so their order must follow the fields of PixelKernels.
  static const PixelKernels kernels = {
      PlainOpacityMix, PlainMaskedMix,   PlainKeyedCopy,  PlainAdditive, PlainSubtractive,
      PlainGrey,       PlainSepia,       PlainNegative,   PlainShrink4,  PlainStretch,
      PlainLevelBlend, PlainGradientMix, PlainRuleSelect, PlainRuleBlend};
  return kernels;
}

const PixelKernels& PixelKernelsActive() {
  const PixelKernels* kernels = active_kernels.load(std::memory_order_relaxed);
  return kernels != nullptr ? *kernels : PixelKernelsFast();
}

void PixelKernelsUse(const PixelKernels& kernels) {
  // Only the address is kept, so the table must outlive its use; the static one from
  // PixelKernelsPlain does.
  active_kernels.store(&kernels, std::memory_order_relaxed);
}

}  // namespace tarn
