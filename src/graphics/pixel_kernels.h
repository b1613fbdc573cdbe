#pragma once

// The per-row pixel rules of the blits and filters, and the whole-plane scalers, in two forms
// that give the same bytes: a plain one that follows the rules literally and fast vector ones.
// The blits use the fast form; tests and benchmarks can switch to the plain one.

#include <cstdint>
#include <optional>

namespace tarn {

// Plane geometry for the scalers: pixels of row r (from the bottom, as in memory) start at
// pixels + r * width.
struct PixelPlane {
  uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
};

struct PixelKernels {
  // Type 1 with a constant weight 1..254 in every channel: each channel mixed, fourth byte 0.
  void (*opacityMix)(uint32_t* target, const uint32_t* source, int32_t count, uint32_t weight);
  // Type 2: per-channel weights from the mask and the opacity (0..256), with the two shortcuts.
  void (*maskedMix)(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count,
                    uint32_t opacity);
  // Type 3: pixels whose blue, green and red equal the key are skipped.
  void (*keyedCopy)(uint32_t* target, const uint32_t* source, int32_t count, uint32_t key);
  // Types 4 and 5; a null mask applies the rule to every pixel.
  void (*additive)(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count);
  void (*subtractive)(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                      int32_t count);
  void (*grey)(uint32_t* pixels, int32_t count);
  void (*sepia)(uint32_t* pixels, int32_t count);
  void (*negative)(uint32_t* pixels, int32_t count);
  // 4 x 4 box filter of `rows` x `columns` target pixels from the bottom-left of both planes.
  void (*shrink4)(PixelPlane target, PixelPlane source, int32_t rows, int32_t columns);
  // Area-averaging stretch of the source rectangle (image coordinates, rows from the top) onto
  // the target rectangle; both may reach outside their planes, which are not left.
  void (*stretch)(PixelPlane target, int32_t x, int32_t y, int32_t width, int32_t height,
                  PixelPlane source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                  int32_t sourceHeight);
  // Transition blends, each channel old + floor((new - old) x w / 256) with the weight below;
  // the fourth byte of the result is 0.
  // w = 256 k / 2^n: level k of 2^n (n 0..8, k 0..2^n).
  void (*levelBlend)(uint32_t* target, const uint32_t* old, const uint32_t* fresh, int32_t count,
                     uint32_t k, uint32_t n);
  // w = weight + i x step for pixel i (each 0..256).
  void (*gradientMix)(uint32_t* target, const uint32_t* old, const uint32_t* fresh, int32_t count,
                      int32_t weight, int32_t step);
  // New where rule + k >= 255, else old.
  void (*ruleSelect)(uint32_t* target, const uint32_t* old, const uint32_t* fresh,
                     const uint8_t* rule, int32_t count, int32_t k);
  // w = rule + 2j - 255, clamped to 0..256.
  void (*ruleBlend)(uint32_t* target, const uint32_t* old, const uint32_t* fresh,
                    const uint8_t* rule, int32_t count, int32_t j);
};

const PixelKernels& PixelKernelsPlain();
// Four pixels a step with SSE2.
const PixelKernels& PixelKernelsSse2();
// The SSE2 forms, with eight-pixel AVX2 blits where the processor has AVX2.
const PixelKernels& PixelKernelsFast();
// The form the blits use (the fast one unless a test or benchmark chose another).
const PixelKernels& PixelKernelsActive();
void PixelKernelsUse(const PixelKernels& kernels);

// One channel mix: s + floor((d - s) x w / 256).
constexpr uint32_t PixelChannelMix(uint32_t s, uint32_t d, uint32_t w) {
  return static_cast<uint32_t>(
      static_cast<int32_t>(s) +
      ((static_cast<int32_t>(d) - static_cast<int32_t>(s)) * static_cast<int32_t>(w) >> 8));
}

// The share of the target for a mask channel m and the opacity o (0..256).
constexpr uint32_t PixelWeight(uint32_t m, uint32_t o) {
  const uint32_t w = m + ((255 - m) * o >> 8);
  return w < 255 ? w : 255;
}

// The blit rules for one pixel: the value stored into the target, or nothing where the target
// stays unchanged (s source, d target, m the source's mask pixel).
std::optional<uint32_t> PixelOpacityRule(uint32_t s, uint32_t d, uint32_t weight);
std::optional<uint32_t> PixelMaskedRule(uint32_t s, uint32_t d, uint32_t m, uint32_t opacity);
std::optional<uint32_t> PixelKeyedRule(uint32_t s, uint32_t key);
// Without a mask plane every pixel takes the channel rule.
std::optional<uint32_t> PixelAdditiveRule(uint32_t s, uint32_t d, const uint32_t* m);
std::optional<uint32_t> PixelSubtractiveRule(uint32_t s, uint32_t d, const uint32_t* m);
// The weight of type 1 for an opacity (0..256).
constexpr uint32_t PixelOpacityWeight(uint32_t opacity) {
  return PixelWeight(0, opacity);
}

// The source span [first, last) of destination step i of n over a source extent of `size` from
// `start`: at least one pixel, so that enlarging repeats pixels. Clamped to the source's
// [0, limit), where it may come out empty.
void PixelStretchSpan(int32_t i, int32_t n, int32_t start, int32_t size, int32_t limit,
                      int32_t& first, int32_t& last);

// The sepia tone of one pixel, fourth byte kept.
uint32_t PixelSepia(uint32_t pixel);
// The sepia tone in float of 255 times its luminance, sums in the plain form's order, offset and
// truncated: every one of the 2^24 colours gives the plain form's bytes (the tests try them all).
constexpr float kSepiaBlue = static_cast<float>(255.0 * double{0.003921569f} * double{0.114f});
constexpr float kSepiaRed = static_cast<float>(255.0 * double{0.003921569f} * double{0.299f});
constexpr float kSepiaGreen = static_cast<float>(255.0 * double{0.003921569f} * double{0.587f});
constexpr float kSepiaRedOffset = static_cast<float>(255.0 * 0.078512);
constexpr float kSepiaGreenOffset = static_cast<float>(255.0 * -0.00868);
constexpr float kSepiaBlueOffset = static_cast<float>(255.0 * -0.16125199);

}  // namespace tarn
