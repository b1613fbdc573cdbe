/*
 * Replaces six entries of the SSE2 kernel table with AVX2 versions: the opacity, masked, additive
 * and subtractive blits, the sepia filter and the 4 x 4 shrink. Callers get them through the table
 * from PixelKernelsFast, which keeps the SSE2 entries for the other operations and for processors
 * without AVX2. The masked and add/subtract blits settle whole groups by their mask first and
 * touch the source and target only when needed. The only state is that table, built once and
 * constant afterwards.
 */
#include <immintrin.h>

#include "graphics/pixel_kernels.h"

// Eight pixels at a time with the same operations as the four-pixel forms, lane by lane; what is
// left of a row goes to those forms. Built for AVX2 function by function, so that the program
// still runs on processors without it, which keep the four-pixel forms.
#define TARN_AVX2 __attribute__((target("avx2")))

namespace tarn {

namespace {

// The three colour bytes of a pixel. Compared with a mask pixel it is also the value that means
// the target stays as it is.
constexpr uint32_t kChannels = 0x00FFFFFF;

TARN_AVX2 inline __m256i Load(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
TARN_AVX2 inline void Store(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
// The blend looks at the top bit of each mask byte. The masks passed here come from 32-bit
// compares, so a pixel is taken whole from one side.
TARN_AVX2 inline __m256i Select(__m256i mask, __m256i a, __m256i b) {  // mask ? a : b
  return _mm256_blendv_epi8(b, a, mask);
}
// The 32 gathered sign bits read as an int are -1 only when all of them are set, that is, when all
// eight pixels matched.
TARN_AVX2 inline bool All(__m256i mask) {
  return _mm256_movemask_epi8(mask) == -1;
}

// s + floor((d - s) w / 256), exact in wrapping 16-bit arithmetic as in the four-pixel form.
TARN_AVX2 inline __m256i Mix16(__m256i s, __m256i d, __m256i w) {
  // For s 200, d 100, w 128 the product -12800 wraps to 52736; added to 51200 it wraps again to
  // 38400, and 38400 >> 8 is 150. The shift must be logical, since sums above 32767 would look
  // negative.
  const __m256i sum =
      _mm256_add_epi16(_mm256_slli_epi16(s, 8), _mm256_mullo_epi16(_mm256_sub_epi16(d, s), w));
  return _mm256_srli_epi16(sum, 8);
}

// Unpacking and packing both work within each 128-bit half, so the halves meet again in order.
TARN_AVX2 inline __m256i MixPixels(__m256i s, __m256i d, __m256i wlo, __m256i whi) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo = Mix16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), wlo);
  const __m256i hi = Mix16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), whi);
  return _mm256_and_si256(_mm256_packus_epi16(lo, hi), _mm256_set1_epi32(kChannels));
}

// With one weight for all pixels, s + floor((d - s) w / 256) is (s (256 - w) + d w) / 256,
// floored, which fits 16 bits unsigned; the fourth byte's lanes weigh both by 0.
struct OpacityWeights {
  __m256i source;
  __m256i target;
};

TARN_AVX2 inline OpacityWeights OpacityWeightsOf(uint32_t weight) {
  // An unpacked pixel is four 16-bit lanes, and this clears the fourth. OpacityPixels therefore
  // needs no final masking to leave the fourth byte 0.
  const __m256i channels = _mm256_set1_epi64x(0x0000FFFFFFFFFFFF);
  return {_mm256_and_si256(_mm256_set1_epi16(static_cast<int16_t>(256 - weight)), channels),
          _mm256_and_si256(_mm256_set1_epi16(static_cast<int16_t>(weight)), channels)};
}

TARN_AVX2 inline __m256i OpacityMix16(__m256i s, __m256i d, const OpacityWeights& w) {
  return _mm256_srli_epi16(
      _mm256_add_epi16(_mm256_mullo_epi16(s, w.source), _mm256_mullo_epi16(d, w.target)), 8);
}

TARN_AVX2 inline __m256i OpacityPixels(__m256i s, __m256i d, const OpacityWeights& w) {
  const __m256i zero = _mm256_setzero_si256();
  return _mm256_packus_epi16(
      OpacityMix16(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(d, zero), w),
      OpacityMix16(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(d, zero), w));
}

TARN_AVX2 void Avx2OpacityMix(uint32_t* target, const uint32_t* source, int32_t count,
                              uint32_t weight) {
  const OpacityWeights w = OpacityWeightsOf(weight);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8)
    Store(target + i, OpacityPixels(Load(source + i), Load(target + i), w));
  // At most seven pixels remain, and none is harmless: the loops there then do nothing.
  PixelKernelsSse2().opacityMix(target + i, source + i, count - i, weight);
}

TARN_AVX2 void Avx2MaskedMix(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                             int32_t count, uint32_t opacity) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i o = _mm256_set1_epi16(static_cast<int16_t>(opacity));
  const __m256i k255 = _mm256_set1_epi16(255);
  const __m256i channels = _mm256_set1_epi32(kChannels);
  // Opacity 256 gives 255 (keep the target), 128 gives 127, and both 0 and 1 give 0 (copy the
  // source).
  const uint32_t opaqueWeight = PixelOpacityWeight(opacity);
  const OpacityWeights opaqueW = OpacityWeightsOf(opaqueWeight);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i m = Load(mask + i);
    // A channel of 255 keeps weight 255 at any opacity, because (255 - m) is 0, so the group can
    // be skipped before the opacity is applied.
    if (All(_mm256_cmpeq_epi32(m, channels))) continue;
    if (All(_mm256_cmpeq_epi32(m, zero))) {
      if (opaqueWeight == 255) continue;
      const __m256i s = Load(source + i);
      // A copy keeps the source's fourth byte, whereas mixing with weight 0 would clear it, so the
      // two are not interchangeable.
      Store(target + i, opaqueWeight == 0 ? s : OpacityPixels(s, Load(target + i), opaqueW));
      continue;
    }
    __m256i wlo = _mm256_unpacklo_epi8(m, zero);
    __m256i whi = _mm256_unpackhi_epi8(m, zero);
    if (opacity != 0) {
      // The product reaches at most 255 x 256 = 65280, which fits 16 bits unsigned. For m 100 and
      // opacity 128: 155 x 128 >> 8 is 77, so the weight is 177.
      wlo = _mm256_min_epi16(
          _mm256_add_epi16(
              wlo, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, wlo), o), 8)),
          k255);
      whi = _mm256_min_epi16(
          _mm256_add_epi16(
              whi, _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_sub_epi16(k255, whi), o), 8)),
          k255);
    }
    // The final weights sit in the colour bytes under the mask's own fourth byte. A pixel with a
    // non-zero fourth mask byte thus matches neither shortcut and is mixed, even with all weights
    // 0.
    const __m256i shape = _mm256_or_si256(_mm256_and_si256(_mm256_packus_epi16(wlo, whi), channels),
                                          _mm256_andnot_si256(channels, m));
    const __m256i keep = _mm256_cmpeq_epi32(shape, channels);
    if (All(keep)) continue;
    const __m256i copy = _mm256_cmpeq_epi32(shape, zero);
    const __m256i s = Load(source + i);
    if (All(copy)) {
      Store(target + i, s);
      continue;
    }
    const __m256i d = Load(target + i);
    Store(target + i, Select(keep, d, Select(copy, s, MixPixels(s, d, wlo, whi))));
  }
  PixelKernelsSse2().maskedMix(target + i, source + i, mask + i, count - i, opacity);
}

// Types 4 and 5 share their shape tests; `subtract` picks the channel rule.
template <bool subtract>
TARN_AVX2 void Avx2AddSub(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                          int32_t count) {
  const __m256i channels = _mm256_set1_epi32(kChannels);
  const __m256i zero = _mm256_setzero_si256();
  const __m256i ones = _mm256_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i m = zero;
    if (mask != nullptr) {
      m = Load(mask + i);
      // Subtraction ignores the mask's fourth byte, while addition compares it too: 0x01FFFFFF
      // keeps the target here but still adds there.
      if (subtract) m = _mm256_and_si256(m, channels);
      if (All(_mm256_cmpeq_epi32(m, channels))) continue;
    }
    const __m256i s = Load(source + i);
    const __m256i d = Load(target + i);
    // Inverting s gives 255 - s, so the saturating subtraction yields max(0, d + s - 255): d 200
    // and s 100 give 200 - 155 = 45. Addition stops at 255 for the same pair.
    const __m256i combined =
        subtract ? _mm256_subs_epu8(d, _mm256_xor_si256(s, ones)) : _mm256_adds_epu8(d, s);
    __m256i out = _mm256_and_si256(combined, channels);
    if (mask != nullptr) {
      // Kept and copied pixels retain their fourth byte; only combined ones have it cleared.
      out = Select(_mm256_cmpeq_epi32(m, channels), d, Select(_mm256_cmpeq_epi32(m, zero), s, out));
    }
    Store(target + i, out);
  }
  const PixelKernels& rest = PixelKernelsSse2();
  (subtract ? rest.subtractive : rest.additive)(target + i, source + i,
                                                mask != nullptr ? mask + i : nullptr, count - i);
}

TARN_AVX2 void Avx2Additive(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                            int32_t count) {
  Avx2AddSub<false>(target, source, mask, count);
}

TARN_AVX2 void Avx2Subtractive(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                               int32_t count) {
  Avx2AddSub<true>(target, source, mask, count);
}

// The four-pixel form's float sums eight at a time; the saturating packs clamp the bytes.
TARN_AVX2 void Avx2Sepia(uint32_t* pixels, int32_t count) {
  const __m256 blue = _mm256_set1_ps(kSepiaBlue), red = _mm256_set1_ps(kSepiaRed),
               green = _mm256_set1_ps(kSepiaGreen);
  const __m256 redOffset = _mm256_set1_ps(kSepiaRedOffset),
               greenOffset = _mm256_set1_ps(kSepiaGreenOffset),
               blueOffset = _mm256_set1_ps(kSepiaBlueOffset);
  const __m256i byte = _mm256_set1_epi32(0xFF);
  // Each half packs to b0..b3 g0..g3 r0..r3 a0..a3, put back into pixel order.
  const __m256i order = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4,
                                         8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i p = Load(pixels + i);
    const __m256 b = _mm256_cvtepi32_ps(_mm256_and_si256(p, byte));
    const __m256 g = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 8), byte));
    const __m256 r = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(p, 16), byte));
    // Blue plus red first, then green: float sums depend on their order, and another one could
    // move a value across a truncation boundary.
    const __m256 t = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(b, blue), _mm256_mul_ps(r, red)),
                                   _mm256_mul_ps(g, green));
    // Values may leave 0..255 here. Black has t 0 and gives -41, -2 and 20 for blue, green and
    // red, which the packs turn into 0, 0 and 20.
    const __m256i tb = _mm256_cvttps_epi32(_mm256_add_ps(t, blueOffset));
    const __m256i tg = _mm256_cvttps_epi32(_mm256_add_ps(t, greenOffset));
    const __m256i tr = _mm256_cvttps_epi32(_mm256_add_ps(t, redOffset));
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(tb, tg),
                                              _mm256_packs_epi32(tr, _mm256_srli_epi32(p, 24)));
    Store(pixels + i, _mm256_shuffle_epi8(bytes, order));
  }
  PixelKernelsSse2().sepia(pixels + i, count - i);
}

// Two target pixels a step, one in each half: the halves sum their sixteen bytes a channel as
// the four-pixel form does, and an odd last column goes to that form.
TARN_AVX2 void Avx2Shrink4(PixelPlane target, PixelPlane source, int32_t rows, int32_t columns) {
  const __m256i zero = _mm256_setzero_si256();
  const int32_t pairs = columns / 2 * 2;
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t* in = source.pixels + static_cast<size_t>(4 * r) * source.width;
    uint32_t* out = target.pixels + static_cast<size_t>(r) * target.width;
    for (int32_t c = 0; c < pairs; c += 2) {
      __m256i lo = zero, hi = zero;
      for (int32_t j = 0; j < 4; ++j) {
        // One load covers the source columns of both target pixels, four in each half. Nothing is
        // checked against the planes, so the source must hold 4 x rows by 4 x columns pixels.
        const __m256i p = Load(in + static_cast<size_t>(j) * source.width + 4 * c);
        lo = _mm256_add_epi16(lo, _mm256_unpacklo_epi8(p, zero));
        hi = _mm256_add_epi16(hi, _mm256_unpackhi_epi8(p, zero));
      }
      __m256i sum = _mm256_add_epi16(lo, hi);
      // Folding each half's upper pixel onto its lower one completes the sixteen-byte sum, at most
      // 4080. The division truncates: 4079 gives 254.
      sum = _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_si256(sum, 8)), 4);
      const __m256i packed = _mm256_packus_epi16(sum, zero);
      out[c] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_castsi256_si128(packed)));
      out[c + 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm256_extracti128_si256(packed, 1)));
    }
  }
  // The pointers move past the finished columns, but the widths stay, because they are the
  // distance between rows.
  if (pairs < columns) {
    PixelKernelsSse2().shrink4({target.pixels + pairs, target.width, target.height},
                               {source.pixels + 4 * pairs, source.width, source.height}, rows,
                               columns - pairs);
  }
}

PixelKernels FastKernels() {
  PixelKernels kernels = PixelKernelsSse2();
  // Asked at run time, since calling an AVX2 function on a processor without it would stop the
  // program with an illegal instruction.
  if (__builtin_cpu_supports("avx2")) {
    kernels.opacityMix = Avx2OpacityMix;
    kernels.maskedMix = Avx2MaskedMix;
    kernels.additive = Avx2Additive;
    kernels.subtractive = Avx2Subtractive;
    kernels.sepia = Avx2Sepia;
    kernels.shrink4 = Avx2Shrink4;
  }
  return kernels;
}

}  // namespace

// The table is made on the first call, which C++ guarantees happens once even with several
// threads, and the reference stays valid for later callers.
const PixelKernels& PixelKernelsFast() {
  static const PixelKernels kernels = FastKernels();
  return kernels;
}

}  // namespace tarn
