#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <array>
#include <climits>
#include <vector>

#include "graphics/pixel_kernels.h"

// Four pixels at a time; the rest of a row goes through the plain rules of the same operation,
// written here once more per pixel so that both forms meet in every byte.

namespace tarn {

namespace {

constexpr uint32_t kChannels = 0x00FFFFFF;

inline __m128i Load(const uint32_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint32_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {  // mask ? a : b
  return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// s + floor((d - s) w / 256) == (256 s + (d - s) w) / 256. The sum lies in 0..65280, so
// wrapping 16-bit arithmetic gives it exactly, whatever the sign of the product.
inline __m128i Mix16(__m128i s, __m128i d, __m128i w) {
  const __m128i sum = _mm_add_epi16(_mm_slli_epi16(s, 8), _mm_mullo_epi16(_mm_sub_epi16(d, s), w));
  return _mm_srli_epi16(sum, 8);
}

inline __m128i MixPixels(__m128i s, __m128i d, __m128i wlo, __m128i whi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i lo = Mix16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(d, zero), wlo);
  const __m128i hi = Mix16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(d, zero), whi);
  return _mm_and_si128(_mm_packus_epi16(lo, hi), _mm_set1_epi32(kChannels));
}

uint32_t ScalarMix(uint32_t s, uint32_t d, uint32_t wb, uint32_t wg, uint32_t wr) {
  auto ch = [](uint32_t p, int c) { return (p >> (8 * c)) & 0xFF; };
  return PixelChannelMix(ch(s, 0), ch(d, 0), wb) | (PixelChannelMix(ch(s, 1), ch(d, 1), wg) << 8) |
         (PixelChannelMix(ch(s, 2), ch(d, 2), wr) << 16);
}

void FastOpacityMix(uint32_t* target, const uint32_t* source, int32_t count, uint32_t weight) {
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4)
    Store(target + i, MixPixels(Load(source + i), Load(target + i), w, w));
  for (; i < count; ++i) target[i] = ScalarMix(source[i], target[i], weight, weight, weight);
}

void FastMaskedMix(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count,
                   uint32_t opacity) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i o = _mm_set1_epi16(static_cast<int16_t>(opacity));
  const __m128i k255 = _mm_set1_epi16(255);
  const __m128i channels = _mm_set1_epi32(kChannels);
  // Where the whole group is masked fully in, the weight is the opacity's alone.
  const uint32_t opaqueWeight = PixelOpacityWeight(opacity);
  const __m128i opaqueW = _mm_set1_epi16(static_cast<int16_t>(opaqueWeight));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i m = Load(mask + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(m, channels)) == 0xFFFF) continue;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(m, zero)) == 0xFFFF) {
      if (opaqueWeight == 255) continue;
      const __m128i s = Load(source + i);
      Store(target + i, opaqueWeight == 0 ? s : MixPixels(s, Load(target + i), opaqueW, opaqueW));
      continue;
    }
    __m128i wlo = _mm_unpacklo_epi8(m, zero);
    __m128i whi = _mm_unpackhi_epi8(m, zero);
    if (opacity != 0) {
      wlo = _mm_min_epi16(
          _mm_add_epi16(wlo, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, wlo), o), 8)),
          k255);
      whi = _mm_min_epi16(
          _mm_add_epi16(whi, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(k255, whi), o), 8)),
          k255);
    }
    const __m128i shape = _mm_or_si128(_mm_and_si128(_mm_packus_epi16(wlo, whi), channels),
                                       _mm_andnot_si128(channels, m));
    const __m128i keep = _mm_cmpeq_epi32(shape, channels);
    const __m128i copy = _mm_cmpeq_epi32(shape, zero);
    // Images are mostly wholly transparent or wholly opaque: whole groups take a shortcut.
    if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
    const __m128i s = Load(source + i);
    if (_mm_movemask_epi8(copy) == 0xFFFF) {
      Store(target + i, s);
      continue;
    }
    const __m128i d = Load(target + i);
    Store(target + i, Select(keep, d, Select(copy, s, MixPixels(s, d, wlo, whi))));
  }
  for (; i < count; ++i) {
    const uint32_t m = mask[i];
    const uint32_t wb = PixelWeight(m & 0xFF, opacity);
    const uint32_t wg = PixelWeight((m >> 8) & 0xFF, opacity);
    const uint32_t wr = PixelWeight((m >> 16) & 0xFF, opacity);
    const uint32_t shape = (m & 0xFF000000) | (wr << 16) | (wg << 8) | wb;
    if (shape == kChannels) continue;
    target[i] = shape == 0 ? source[i] : ScalarMix(source[i], target[i], wb, wg, wr);
  }
}

void FastKeyedCopy(uint32_t* target, const uint32_t* source, int32_t count, uint32_t key) {
  const __m128i channels = _mm_set1_epi32(kChannels);
  const __m128i k = _mm_set1_epi32(static_cast<int32_t>(key));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = Load(source + i);
    const __m128i skip = _mm_cmpeq_epi32(_mm_and_si128(s, channels), k);
    Store(target + i, Select(skip, Load(target + i), s));
  }
  for (; i < count; ++i) {
    if ((source[i] & kChannels) != key) target[i] = source[i];
  }
}

// Types 4 and 5 share their shape tests; `subtract` picks the channel rule.
template <bool subtract>
void FastAddSub(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count) {
  const __m128i channels = _mm_set1_epi32(kChannels);
  const __m128i zero = _mm_setzero_si128();
  const __m128i ones = _mm_set1_epi32(-1);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i s = Load(source + i);
    const __m128i d = Load(target + i);
    const __m128i combined = subtract ? _mm_subs_epu8(d, _mm_xor_si128(s, ones))  // d + s - 255
                                      : _mm_adds_epu8(d, s);
    __m128i out = _mm_and_si128(combined, channels);
    if (mask != nullptr) {
      __m128i m = Load(mask + i);
      if (subtract) m = _mm_and_si128(m, channels);
      const __m128i keep = _mm_cmpeq_epi32(m, channels);
      if (_mm_movemask_epi8(keep) == 0xFFFF) continue;
      out = Select(keep, d, Select(_mm_cmpeq_epi32(m, zero), s, out));
    }
    Store(target + i, out);
  }
  for (; i < count; ++i) {
    uint32_t m = mask != nullptr ? mask[i] : 1;
    if (subtract) m &= mask != nullptr ? kChannels : 1;
    if (m == kChannels) continue;
    if (m == 0) {
      target[i] = source[i];
      continue;
    }
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
      const int32_t d = (target[i] >> (8 * c)) & 0xFF, s = (source[i] >> (8 * c)) & 0xFF;
      const int32_t v = subtract ? std::max(0, d + s - 255) : std::min(255, d + s);
      out |= static_cast<uint32_t>(v) << (8 * c);
    }
    target[i] = out;
  }
}

void FastAdditive(uint32_t* target, const uint32_t* source, const uint32_t* mask, int32_t count) {
  FastAddSub<false>(target, source, mask, count);
}

void FastSubtractive(uint32_t* target, const uint32_t* source, const uint32_t* mask,
                     int32_t count) {
  FastAddSub<true>(target, source, mask, count);
}

// Blue, green and red of four pixels, one to each 32-bit lane.
inline void Channels(__m128i p, __m128i& b, __m128i& g, __m128i& r) {
  const __m128i byte = _mm_set1_epi32(0xFF);
  b = _mm_and_si128(p, byte);
  g = _mm_and_si128(_mm_srli_epi32(p, 8), byte);
  r = _mm_and_si128(_mm_srli_epi32(p, 16), byte);
}

// A filter of four pixels at a time from their channels; the fourth bytes are kept, and the
// rest of the row takes the per-pixel rule.
template <typename Tone>
void FilterRow(uint32_t* pixels, int32_t count, Tone tone, uint32_t (*one)(uint32_t)) {
  const __m128i fourth = _mm_set1_epi32(static_cast<int32_t>(0xFF000000u));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i p = Load(pixels + i);
    __m128i b, g, r;
    Channels(p, b, g, r);
    Store(pixels + i, _mm_or_si128(tone(b, g, r), _mm_and_si128(p, fourth)));
  }
  for (; i < count; ++i) pixels[i] = one(pixels[i]);
}

uint32_t GreyOne(uint32_t p) {
  const uint32_t v = (3 * ((p >> 16) & 0xFF) + 6 * ((p >> 8) & 0xFF) + (p & 0xFF)) / 10;
  return (p & 0xFF000000) | v * 0x010101u;
}

// floor(x / 10) == (x * 6554) >> 16 for every x up to 2550, the largest 3R + 6G + B.
void FastGrey(uint32_t* pixels, int32_t count) {
  const __m128i tenth = _mm_set1_epi32(6554);
  auto tone = [tenth](__m128i b, __m128i g, __m128i r) {
    const __m128i x =
        _mm_add_epi32(_mm_add_epi32(_mm_add_epi32(r, _mm_slli_epi32(r, 1)),
                                    _mm_add_epi32(_mm_slli_epi32(g, 2), _mm_slli_epi32(g, 1))),
                      b);
    const __m128i v = _mm_mulhi_epu16(x, tenth);
    return _mm_or_si128(v, _mm_or_si128(_mm_slli_epi32(v, 8), _mm_slli_epi32(v, 16)));
  };
  FilterRow(pixels, count, tone, GreyOne);
}

void FastSepia(uint32_t* pixels, int32_t count) {
  const __m128 blue = _mm_set1_ps(kSepiaBlue), red = _mm_set1_ps(kSepiaRed),
               green = _mm_set1_ps(kSepiaGreen);
  const __m128 zero = _mm_setzero_ps(), full = _mm_set1_ps(255.0f);
  auto byte = [&](__m128 t, float offset) {
    return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_add_ps(t, _mm_set1_ps(offset)), zero), full));
  };
  auto tone = [&](__m128i b, __m128i g, __m128i r) {
    const __m128 t = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(b), blue), _mm_mul_ps(_mm_cvtepi32_ps(r), red)),
        _mm_mul_ps(_mm_cvtepi32_ps(g), green));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi32(byte(t, kSepiaRedOffset), 16),
                                     _mm_slli_epi32(byte(t, kSepiaGreenOffset), 8)),
                        byte(t, kSepiaBlueOffset));
  };
  FilterRow(pixels, count, tone, PixelSepia);
}

void FastNegative(uint32_t* pixels, int32_t count) {
  const __m128i channels = _mm_set1_epi32(kChannels);
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) Store(pixels + i, _mm_xor_si128(Load(pixels + i), channels));
  for (; i < count; ++i) pixels[i] ^= kChannels;
}

// The sixteen bytes of each channel summed in 16 bits (at most 4080), then divided by 16.
void FastShrink4(PixelPlane target, PixelPlane source, int32_t rows, int32_t columns) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t r = 0; r < rows; ++r) {
    const uint32_t* in = source.pixels + static_cast<size_t>(4 * r) * source.width;
    uint32_t* out = target.pixels + static_cast<size_t>(r) * target.width;
    for (int32_t c = 0; c < columns; ++c) {
      __m128i lo = zero, hi = zero;
      for (int32_t j = 0; j < 4; ++j) {
        const __m128i p = Load(in + static_cast<size_t>(j) * source.width + 4 * c);
        lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(p, zero));
        hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(p, zero));
      }
      __m128i sum = _mm_add_epi16(lo, hi);               // pixels 0+2 | 1+3
      sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));  // all four in the low half
      sum = _mm_srli_epi16(sum, 4);
      out[c] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
    }
  }
}

// floor(x / n) as a 32-bit multiply and a shift: with 2^L <= n < 2^(L+1), k = 31 + L and
// M = floor(2^k / n) + 1 < 2^32, the error M n - 2^k is at most n, so the quotient is exact while
// x n < 2^k, which holds for every sum x < 256 n while L <= 21. Larger spans divide.
struct Reciprocal {
  uint32_t multiplier = 0;
  int32_t shift = 0;  // 0: divide
};
constexpr uint32_t kReciprocalExactN = 1u << 22;

Reciprocal ReciprocalOf(uint32_t n) {
  if (n >= kReciprocalExactN) return {};
  const int32_t shift = 31 + (31 - __builtin_clz(n));
  return {static_cast<uint32_t>((uint64_t{1} << shift) / n + 1), shift};
}

// The four channel averages of a pixel from its sums, rounded to nearest as the plain form does;
// the sums wrap in 32 bits as the plain form's do.
inline uint32_t Averages(__m128i total, uint32_t n, const Reciprocal& r) {
  const __m128i x = _mm_add_epi32(total, _mm_set1_epi32(static_cast<int32_t>(n / 2)));
  if (r.shift == 0) {
    alignas(16) uint32_t t[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(t), x);
    uint32_t p = 0;
    for (int ch = 0; ch < 4; ++ch) p |= (t[ch] / n) << (8 * ch);
    return p;
  }
  const __m128i m = _mm_set1_epi32(static_cast<int32_t>(r.multiplier));
  const __m128i shift = _mm_cvtsi32_si128(r.shift);
  const __m128i even = _mm_srl_epi64(_mm_mul_epu32(x, m), shift);
  const __m128i odd = _mm_srl_epi64(_mm_mul_epu32(_mm_srli_epi64(x, 32), m), shift);
  const __m128i q = _mm_or_si128(even, _mm_slli_epi64(odd, 32));
  return static_cast<uint32_t>(
      _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(q, q), _mm_setzero_si128())));
}

// Reused by every stretch of a thread: a zoom stretches every frame.
struct StretchBuffers {
  std::vector<int32_t> lefts, rights;
  std::vector<uint32_t> sums;
  std::vector<uint16_t> shortSums;
  std::vector<Reciprocal> reciprocals;  // by span width, for the current span height
};

// Up to this many rows, a channel's column sum fits in 16 bits (255 x 257 < 65536), and the
// rows are summed eight channels to an instruction.
constexpr int32_t kShortSumRows = 257;

inline __m128i ColumnSum(const uint32_t* sums) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
}
inline __m128i ColumnSum(const uint16_t* sums) {
  return _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(sums)),
                            _mm_setzero_si128());
}

// One source row added to the column sums, sums[4 c + channel].
void RowAdd(const uint32_t* row, int32_t columns, uint16_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  int32_t c = 0;
  for (; c + 4 <= columns; c += 4) {
    const __m128i p = Load(row + c);
    __m128i* acc = reinterpret_cast<__m128i*>(sums + 4 * static_cast<size_t>(c));
    _mm_storeu_si128(acc, _mm_add_epi16(_mm_loadu_si128(acc), _mm_unpacklo_epi8(p, zero)));
    _mm_storeu_si128(acc + 1, _mm_add_epi16(_mm_loadu_si128(acc + 1), _mm_unpackhi_epi8(p, zero)));
  }
  for (; c < columns; ++c) {
    for (int ch = 0; ch < 4; ++ch)
      sums[4 * static_cast<size_t>(c) + ch] += (row[c] >> (8 * ch)) & 0xFF;
  }
}

void RowAdd(const uint32_t* row, int32_t columns, uint32_t* sums) {
  const __m128i zero = _mm_setzero_si128();
  for (int32_t c = 0; c < columns; ++c) {
    const __m128i p = _mm_unpacklo_epi16(
        _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int32_t>(row[c])), zero), zero);
    __m128i* acc = reinterpret_cast<__m128i*>(&sums[4 * static_cast<size_t>(c)]);
    _mm_storeu_si128(acc, _mm_add_epi32(_mm_loadu_si128(acc), p));
  }
}

// The source rows [top, bottom) summed per column and channel.
template <typename Sum>
void RowsSum(PixelPlane source, int32_t top, int32_t bottom, int32_t columnMin, int32_t columns,
             Sum* sums) {
  std::fill_n(sums, 4 * static_cast<size_t>(columns), 0);
  for (int32_t sy = bottom - 1; sy >= top; --sy) {
    RowAdd(source.pixels + static_cast<size_t>(source.height - 1 - sy) * source.width + columnMin,
           columns, sums);
  }
}

// One destination row from the column sums of its source rows.
template <typename Sum>
void RowOut(uint32_t* out, const Sum* sums, const int32_t* lefts, const int32_t* rights,
            int32_t count, int32_t columnMin, int32_t rows, const Reciprocal* reciprocals) {
  for (int32_t i = 0; i < count; ++i) {
    const int32_t left = lefts[i], right = rights[i];
    if (left >= right) continue;
    __m128i total = _mm_setzero_si128();
    for (int32_t c = left; c < right; ++c) {
      total = _mm_add_epi32(total, ColumnSum(sums + 4 * static_cast<size_t>(c - columnMin)));
    }
    out[i] =
        Averages(total, static_cast<uint32_t>((right - left) * rows), reciprocals[right - left]);
  }
}

// The AVX2 forms of the stretch's rows, built function by function, so that the program still
// runs on processors without it.
#define TARN_AVX2 __attribute__((target("avx2")))

// Single-pixel spans without gaps step at most one column from one target pixel to the next,
// so eight target pixels are eight source pixels from the first one's column on, permuted.
TARN_AVX2 void RowPickAvx2(uint32_t* out, const uint32_t* row, const int32_t* lefts, int32_t count,
                           int32_t rowWidth) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    if (lefts[i] + 8 > rowWidth || lefts[i + 7] - lefts[i] > 7) break;
    const __m256i columns = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lefts + i));
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + lefts[i]));
    const __m256i order = _mm256_sub_epi32(columns, _mm256_set1_epi32(lefts[i]));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                        _mm256_permutevar8x32_epi32(pixels, order));
  }
  for (; i < count; ++i) out[i] = row[lefts[i]];
}

// The row's pixels at base + at, at from 0 to 15, from two eight-pixel loads.
TARN_AVX2 inline __m256i PickSixteen(const uint32_t* row, int32_t base, __m256i at) {
  const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base));
  const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + base + 8));
  return _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(low, at),
                            _mm256_permutevar8x32_epi32(high, at),
                            _mm256_cmpgt_epi32(at, _mm256_set1_epi32(7)));
}

// (a + b + c + d + 2) / 4 of the 16-bit channels.
TARN_AVX2 inline __m256i QuarterRounded(__m256i a, __m256i b, __m256i c, __m256i d) {
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(a, b), _mm256_add_epi16(c, d));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(2)), 2);
}

// Spans of at most two columns without gaps step at most two columns from one target pixel to
// the next, so eight target pixels lie within sixteen source pixels from the first one's column.
// Eight pixels a step of RowOutSmall's four, from the start of the row; returns how many it made.
TARN_AVX2 int32_t RowPairsAvx2(uint32_t* out, const uint32_t* upper, const uint32_t* lower,
                               const int32_t* lefts, const int32_t* rights, int32_t count,
                               int32_t rowWidth) {
  const __m256i zero = _mm256_setzero_si256();
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const int32_t base = lefts[i];
    if (base + 16 > rowWidth || rights[i + 7] - 1 - base > 15) break;
    const __m256i from = _mm256_set1_epi32(base);
    const __m256i left =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(lefts + i)), from);
    const __m256i last =
        _mm256_sub_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(rights + i)),
                         _mm256_add_epi32(from, _mm256_set1_epi32(1)));
    const __m256i a = PickSixteen(upper, base, left), b = PickSixteen(upper, base, last);
    __m256i result;
    if (upper == lower) {
      result = _mm256_avg_epu8(a, b);
    } else {
      const __m256i c = PickSixteen(lower, base, left), d = PickSixteen(lower, base, last);
      // Unpacking and packing both work within each 128-bit half, so the pixels keep their order.
      result = _mm256_packus_epi16(
          QuarterRounded(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero),
                         _mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(d, zero)),
          QuarterRounded(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero),
                         _mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(d, zero)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), result);
  }
  return i;
}

// Spans of at most two columns and two rows. Taking each span's first and last column of its
// first and last row counts a one-wide or one-high span twice, so the four pixels add up to
// 4 / n times the span's sum and (that + 2) / 4 is the plain form's (sum + n / 2) / n for n of
// 1, 2 and 4. Where every span is a single pixel the row is a copy.
// Without gaps, four pixels a step; from one source row the four reduce to the rounded mean of
// two, (a + b + 1) / 2.
void RowOutSmall(uint32_t* out, const uint32_t* upper, const uint32_t* lower, const int32_t* lefts,
                 const int32_t* rights, int32_t count, int32_t rowWidth, bool single,
                 bool gapless) {
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (single && gapless && avx2) {
    RowPickAvx2(out, upper, lefts, count, rowWidth);
    return;
  }
  if (single) {
    for (int32_t i = 0; i < count; ++i) {
      if (lefts[i] < rights[i]) out[i] = upper[lefts[i]];
    }
    return;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i two = _mm_set1_epi16(2);
  int32_t i = gapless && avx2 ? RowPairsAvx2(out, upper, lower, lefts, rights, count, rowWidth) : 0;
  // The row's pixels at four columns, each less `back`.
  auto pick = [](const uint32_t* row, const int32_t* columns, int32_t back) {
    return _mm_setr_epi32(
        static_cast<int32_t>(row[columns[0] - back]), static_cast<int32_t>(row[columns[1] - back]),
        static_cast<int32_t>(row[columns[2] - back]), static_cast<int32_t>(row[columns[3] - back]));
  };
  for (; gapless && i + 4 <= count; i += 4) {
    const __m128i a = pick(upper, lefts + i, 0), b = pick(upper, rights + i, 1);
    if (upper == lower) {
      Store(out + i, _mm_avg_epu8(a, b));
      continue;
    }
    const __m128i c = pick(lower, lefts + i, 0), d = pick(lower, rights + i, 1);
    auto sum = [&](auto unpack) {
      return _mm_srli_epi16(
          _mm_add_epi16(_mm_add_epi16(_mm_add_epi16(unpack(a, zero), unpack(b, zero)),
                                      _mm_add_epi16(unpack(c, zero), unpack(d, zero))),
                        two),
          2);
    };
    Store(out + i,
          _mm_packus_epi16(sum([](__m128i x, __m128i z) { return _mm_unpacklo_epi8(x, z); }),
                           sum([](__m128i x, __m128i z) { return _mm_unpackhi_epi8(x, z); })));
  }
  for (; i < count; ++i) {
    const int32_t left = lefts[i], last = rights[i] - 1;
    if (left > last) continue;
    const __m128i four =
        _mm_setr_epi32(static_cast<int32_t>(upper[left]), static_cast<int32_t>(upper[last]),
                       static_cast<int32_t>(lower[left]), static_cast<int32_t>(lower[last]));
    __m128i sum = _mm_add_epi16(_mm_unpacklo_epi8(four, zero), _mm_unpackhi_epi8(four, zero));
    sum = _mm_add_epi16(sum, _mm_srli_si128(sum, 8));
    sum = _mm_srli_epi16(_mm_add_epi16(sum, two), 2);
    out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(sum, zero)));
  }
}

// Spans four columns wide, side by side, and four rows high, as in a thumbnail of the frame:
// each channel's sixteen bytes summed in 16 bits (at most 4080), then (sum + 8) / 16, two
// pixels a step.
void RowOutFour(uint32_t* out, const uint32_t* const rows[4], int32_t count) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i half = _mm_set1_epi16(8);
  auto sum = [&](int32_t column) {  // pixels 0 + 2 | 1 + 3 of the four columns
    __m128i lo = zero, hi = zero;
    for (int32_t j = 0; j < 4; ++j) {
      const __m128i p = Load(rows[j] + column);
      lo = _mm_add_epi16(lo, _mm_unpacklo_epi8(p, zero));
      hi = _mm_add_epi16(hi, _mm_unpackhi_epi8(p, zero));
    }
    return _mm_add_epi16(lo, hi);
  };
  auto average = [&](__m128i a, __m128i b) {  // a's pixel | b's pixel
    const __m128i total = _mm_add_epi16(_mm_unpacklo_epi64(a, b), _mm_unpackhi_epi64(a, b));
    return _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(total, half), 4), zero);
  };
  int32_t i = 0;
  for (; i + 2 <= count; i += 2) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), average(sum(4 * i), sum(4 * i + 4)));
  }
  if (i < count) out[i] = static_cast<uint32_t>(_mm_cvtsi128_si32(average(sum(4 * i), zero)));
}

// Sums each destination row's source rows column by column, then each destination pixel's
// source columns: integer sums, so the result equals the plain per-pixel average.
void FastStretch(PixelPlane target, int32_t x, int32_t y, int32_t width, int32_t height,
                 PixelPlane source, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                 int32_t sourceHeight) {
  if (width <= 0 || height <= 0) return;
  const int32_t i0 = std::max<int64_t>(0, -static_cast<int64_t>(x));
  const int32_t i1 =
      static_cast<int32_t>(std::min<int64_t>(width, static_cast<int64_t>(target.width) - x));
  if (i0 >= i1) return;
  thread_local StretchBuffers buffers;
  buffers.lefts.resize(i1 - i0);
  buffers.rights.resize(i1 - i0);
  int32_t* lefts = buffers.lefts.data();
  int32_t* rights = buffers.rights.data();
  int32_t columnMin = INT32_MAX, columnMax = INT32_MIN, spanMax = 0;
  bool everyColumn = true;
  bool fourWide = true;  // spans of four columns, each starting where the last ended
  for (int32_t i = i0; i < i1; ++i) {
    PixelStretchSpan(i, width, sourceX, sourceWidth, source.width, lefts[i - i0], rights[i - i0]);
    fourWide = fourWide && rights[i - i0] - lefts[i - i0] == 4 &&
               (i == i0 || lefts[i - i0] == rights[i - i0 - 1]);
    if (lefts[i - i0] < rights[i - i0]) {
      columnMin = std::min(columnMin, lefts[i - i0]);
      columnMax = std::max(columnMax, rights[i - i0]);
      spanMax = std::max(spanMax, rights[i - i0] - lefts[i - i0]);
    } else {
      everyColumn = false;
    }
  }
  if (columnMin >= columnMax) return;
  buffers.sums.resize(static_cast<size_t>(columnMax - columnMin) * 4);
  buffers.shortSums.resize(buffers.sums.size());
  buffers.reciprocals.resize(static_cast<size_t>(spanMax) + 1);
  uint32_t* sums = buffers.sums.data();
  uint16_t* shortSums = buffers.shortSums.data();
  Reciprocal* reciprocals = buffers.reciprocals.data();
  int32_t reciprocalsHeight = 0;
  const uint32_t* previous = nullptr;  // the row just made, and its source rows
  int32_t previousTop = 0, previousBottom = 0;
  auto sourceRow = [&](int32_t sy) {
    return source.pixels + static_cast<size_t>(source.height - 1 - sy) * source.width;
  };
  // Bottom rows first: upwards through the bottom-up planes' memory.
  for (int32_t j = height - 1; j >= 0; --j) {
    const int64_t ty = static_cast<int64_t>(y) + j;
    if (ty < 0 || ty >= target.height) {
      previous = nullptr;
      continue;
    }
    int32_t top, bottom;
    PixelStretchSpan(j, height, sourceY, sourceHeight, source.height, top, bottom);
    if (top >= bottom) {
      previous = nullptr;
      continue;
    }
    uint32_t* out = target.pixels + static_cast<size_t>(target.height - 1 - ty) * target.width;
    // An enlarged picture repeats rows; a row with a gap keeps the target's pixels in it.
    if (everyColumn && previous != nullptr && top == previousTop && bottom == previousBottom) {
      std::copy_n(previous + x + i0, i1 - i0, out + x + i0);
      previous = out;
      continue;
    }
    previous = out;
    previousTop = top;
    previousBottom = bottom;
    if (spanMax <= 2 && bottom - top <= 2) {
      RowOutSmall(out + x + i0, sourceRow(top), sourceRow(bottom - 1), lefts, rights, i1 - i0,
                  source.width, spanMax == 1 && bottom - top == 1, everyColumn);
      continue;
    }
    if (fourWide && bottom - top == 4) {
      const int32_t left = lefts[0];
      const uint32_t* const rows[4] = {sourceRow(top) + left, sourceRow(top + 1) + left,
                                       sourceRow(top + 2) + left, sourceRow(top + 3) + left};
      RowOutFour(out + x + i0, rows, i1 - i0);
      continue;
    }
    // Span heights take two or three values, so the table is rarely remade.
    if (bottom - top != reciprocalsHeight) {
      reciprocalsHeight = bottom - top;
      for (int32_t w = 1; w <= spanMax; ++w) {
        reciprocals[w] = ReciprocalOf(static_cast<uint32_t>(w * reciprocalsHeight));
      }
    }
    const int32_t columns = columnMax - columnMin;
    if (bottom - top <= kShortSumRows) {
      RowsSum(source, top, bottom, columnMin, columns, shortSums);
      RowOut(out + x + i0, shortSums, lefts, rights, i1 - i0, columnMin, bottom - top, reciprocals);
    } else {
      RowsSum(source, top, bottom, columnMin, columns, sums);
      RowOut(out + x + i0, sums, lefts, rights, i1 - i0, columnMin, bottom - top, reciprocals);
    }
  }
}

uint32_t ScalarMixOne(uint32_t s, uint32_t d, int32_t w) {
  const uint32_t weight = static_cast<uint32_t>(std::clamp(w, 0, 256));
  return ScalarMix(s, d, weight, weight, weight);
}

// Four pixels with one weight each (0..256).
inline __m128i MixFour(const uint32_t* old, const uint32_t* fresh, const int32_t* w) {
  const __m128i wlo = _mm_set_epi16(int16_t(w[1]), int16_t(w[1]), int16_t(w[1]), int16_t(w[1]),
                                    int16_t(w[0]), int16_t(w[0]), int16_t(w[0]), int16_t(w[0]));
  const __m128i whi = _mm_set_epi16(int16_t(w[3]), int16_t(w[3]), int16_t(w[3]), int16_t(w[3]),
                                    int16_t(w[2]), int16_t(w[2]), int16_t(w[2]), int16_t(w[2]));
  return MixPixels(Load(old), Load(fresh), wlo, whi);
}

void FastLevelBlend(uint32_t* target, const uint32_t* old, const uint32_t* fresh, int32_t count,
                    uint32_t k, uint32_t n) {
  // floor(x k / 2^n) == floor(x (k << (8 - n)) / 256).
  const uint32_t weight = k << (8 - n);
  const __m128i w = _mm_set1_epi16(static_cast<int16_t>(weight));
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) Store(target + i, MixPixels(Load(old + i), Load(fresh + i), w, w));
  for (; i < count; ++i) target[i] = ScalarMix(old[i], fresh[i], weight, weight, weight);
}

void FastGradientMix(uint32_t* target, const uint32_t* old, const uint32_t* fresh, int32_t count,
                     int32_t weight, int32_t step) {
  int32_t i = 0;
  // The weights run straight, so a run whose ends need no clamp needs none anywhere.
  const int64_t last = int64_t(weight) + int64_t(count - 1) * step;
  if (count >= 4 && weight >= 0 && weight <= 256 && last >= 0 && last <= 256) {
    const int16_t w0 = int16_t(weight), d = int16_t(step);
    __m128i wlo = _mm_set_epi16(w0 + d, w0 + d, w0 + d, w0 + d, w0, w0, w0, w0);
    __m128i whi = _mm_add_epi16(wlo, _mm_set1_epi16(int16_t(2 * step)));
    const __m128i advance = _mm_set1_epi16(int16_t(4 * step));
    for (; i + 4 <= count; i += 4) {
      Store(target + i, MixPixels(Load(old + i), Load(fresh + i), wlo, whi));
      wlo = _mm_add_epi16(wlo, advance);
      whi = _mm_add_epi16(whi, advance);
    }
  }
  for (; i < count; ++i) target[i] = ScalarMixOne(old[i], fresh[i], weight + i * step);
}

void FastRuleSelect(uint32_t* target, const uint32_t* old, const uint32_t* fresh,
                    const uint8_t* rule, int32_t count, int32_t k) {
  const __m128i threshold = _mm_set1_epi32(254 - k);  // rule > 254 - k: rule + k >= 255
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i r = _mm_set_epi32(rule[i + 3], rule[i + 2], rule[i + 1], rule[i]);
    Store(target + i, Select(_mm_cmpgt_epi32(r, threshold), Load(fresh + i), Load(old + i)));
  }
  for (; i < count; ++i) target[i] = rule[i] + k >= 255 ? fresh[i] : old[i];
}

void FastRuleBlend(uint32_t* target, const uint32_t* old, const uint32_t* fresh,
                   const uint8_t* rule, int32_t count, int32_t j) {
  const int32_t offset = 2 * j - 255;
  int32_t i = 0;
  for (; i + 4 <= count; i += 4) {
    int32_t w[4];
    for (int q = 0; q < 4; ++q) w[q] = std::clamp(rule[i + q] + offset, 0, 256);
    Store(target + i, MixFour(old + i, fresh + i, w));
  }
  for (; i < count; ++i) target[i] = ScalarMixOne(old[i], fresh[i], rule[i] + offset);
}

}  // namespace

const PixelKernels& PixelKernelsSse2() {
  static const PixelKernels kernels = {
      FastOpacityMix, FastMaskedMix,   FastKeyedCopy,  FastAdditive, FastSubtractive,
      FastGrey,       FastSepia,       FastNegative,   FastShrink4,  FastStretch,
      FastLevelBlend, FastGradientMix, FastRuleSelect, FastRuleBlend};
  return kernels;
}

}  // namespace tarn
