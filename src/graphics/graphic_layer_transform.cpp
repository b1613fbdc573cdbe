#include "graphics/graphic_layer_transform.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "graphics/pixel_kernels.h"

namespace tarn {

namespace {

constexpr uint32_t kMaskTransparent = 0x00FFFFFF;
// Scripts choose the factors: a copy larger than this is not made and the picture not drawn.
constexpr int64_t kCopyMaxPixels = 4096 * 4096;

bool TypeHasMask(int32_t type) {
  return type == kSurfaceMasked || type == kSurfaceAdditive || type == kSurfaceSubtractive;
}

int32_t RotatedSide(int32_t w, int32_t h) {
  return PixelTrunc(std::sqrt(double(w) * w + double(h) * h) + 1.0);
}

SurfaceRect RectAt(double x, double y, int32_t width, int32_t height) {
  const int32_t left = PixelTrunc(x);
  const int32_t top = PixelTrunc(y);
  return {left, top, PixelTrunc(double(left) + width), PixelTrunc(double(top) + height)};
}

// What a copy is made from: the planes, their size and type, and a version that changes with
// their content.
struct CopySource {
  const Surface* surface;
  uint32_t version;
};

bool CopyCurrent(const LayerImageCopy& copy, const CopySource& source, double a, double b) {
  const Surface& s = *source.surface;
  return copy.made && copy.colourPixels == s.colourPixels && copy.maskPixels == s.maskPixels &&
         copy.sourceWidth == s.width && copy.sourceHeight == s.height &&
         copy.sourceType == s.type && copy.imageVersion == source.version && copy.a == a &&
         copy.b == b;
}

void CopyRemember(LayerImageCopy& copy, const CopySource& source, double a, double b) {
  const Surface& s = *source.surface;
  copy.made = true;
  copy.colourPixels = s.colourPixels;
  copy.maskPixels = s.maskPixels;
  copy.sourceWidth = s.width;
  copy.sourceHeight = s.height;
  copy.sourceType = s.type;
  copy.imageVersion = source.version;
  copy.a = a;
  copy.b = b;
  ++copy.version;
}

// Planes for the copy, kept while its size fits in them: a zoom changes the size every frame.
// Made with a quarter more on each side when they must grow, unless that leaves the bound.
bool CopyPlanesEnsure(LayerImageCopy& copy, int32_t width, int32_t height, bool mask) {
  Surface& image = copy.image;
  const int64_t pixels = int64_t{width} * height;
  if (pixels > kCopyMaxPixels) return false;
  const bool fits = image.colourPixels != nullptr && pixels <= copy.planePixels &&
                    (!mask || image.maskPixels != nullptr);
  if (!fits) {
    const int32_t roomyWidth = width + width / 4, roomyHeight = height + height / 4;
    const bool roomy = int64_t{roomyWidth} * roomyHeight <= kCopyMaxPixels &&
                       SurfaceCreate(image, roomyWidth, roomyHeight, 32);
    if (!roomy && !SurfaceCreate(image, width, height, 32)) return false;
    if (mask && !SurfaceMaskCreate(image)) return false;
    copy.planePixels = int64_t{image.width} * image.height;
  }
  image.width = width;
  image.height = height;
  if (!mask) {
    image.maskPixels = nullptr;
    image.maskPlane = {};
  }
  return true;
}

PixelPlane PlaneOf(uint32_t* pixels, const Surface& s) {
  return {pixels, s.width, s.height};
}

bool ScaledCopyMake(GraphicLayer& layer, const LayerTransformGeometry& g) {
  const Surface& picture = layer.image;
  Surface& copy = layer.scaledImage.image;
  const bool mask = TypeHasMask(picture.type) && picture.maskPixels != nullptr;
  if (!CopyPlanesEnsure(layer.scaledImage, g.scaledWidth, g.scaledHeight, mask)) return false;
  const PixelKernels& k = PixelKernelsActive();
  k.stretch(PlaneOf(copy.colourPixels, copy), 0, 0, copy.width, copy.height,
            PlaneOf(picture.colourPixels, picture), 0, 0, picture.width, picture.height);
  if (mask) {
    k.stretch(PlaneOf(copy.maskPixels, copy), 0, 0, copy.width, copy.height,
              PlaneOf(picture.maskPixels, picture), 0, 0, picture.width, picture.height);
  }
  copy.type = picture.type;
  return true;
}

// Source coordinates step along a destination row in 32.32 fixed point. Where a value lies so
// near an integer that the fixed point's drift could change its truncation, the double form
// decides, so the copy keeps the bytes the double form gives everywhere.
constexpr int64_t kFixedOne = int64_t{1} << 32;
constexpr int64_t kFixedNear = int64_t{1} << 20;

int64_t Fixed(double v) {
  return std::llround(v * double(kFixedOne));
}

bool FixedNearInteger(int64_t f) {
  return ((f + kFixedNear) & (kFixedOne - 1)) < 2 * kFixedNear;
}

// Truncated toward zero, as a cast of the double would be.
int32_t FixedTrunc(int64_t f) {
  return static_cast<int32_t>(f >= 0 ? f >> 32 : -((-f) >> 32));
}

// The columns i, as reals, where v0 + step i lies in (low, high): empty when low >= high.
void Between(double v0, double step, double low, double high, double& first, double& last) {
  if (step == 0.0) {
    const bool in = v0 > low && v0 < high;
    first = in ? -HUGE_VAL : HUGE_VAL;
    last = in ? HUGE_VAL : -HUGE_VAL;
    return;
  }
  const double a = (low - v0) / step, b = (high - v0) / step;
  first = std::min(a, b);
  last = std::max(a, b);
}

// The column range [first, last) of a row, within its side, where both coordinates lie within
// the picture widened (margin > 0) or narrowed (margin < 0) by the margin.
void Columns(double x0, double y0, double c, double s, const Surface& source, double margin,
             int32_t side, int32_t& first, int32_t& last) {
  double fx, lx, fy, ly;
  Between(x0, c, -1.0 - margin, source.width + margin, fx, lx);
  Between(y0, s, -1.0 - margin, source.height + margin, fy, ly);
  const double from = std::ceil(std::max(fx, fy)), to = std::floor(std::min(lx, ly));
  // Columns just inside the bounds, so that rounding of the bounds cannot move them out.
  const double grow = margin > 0 ? 1.0 : -1.0;
  first = static_cast<int32_t>(std::clamp(from - grow, 0.0, double(side)));
  last = static_cast<int32_t>(std::clamp(to + grow + 1.0, double(first), double(side)));
}

#define TARN_AVX2 __attribute__((target("avx2")))

// What a turned row reads: the picture's planes and how a pixel without a mask is told.
struct TurnedSource {
  const uint32_t* colour;
  const uint32_t* mask;  // null: transparent where keyed and of the key's colour, else opaque
  int32_t width;
  bool keyed;
  uint32_t key;
};

TARN_AVX2 inline __m256i FixedLanes(int64_t v, int64_t step) {
  return _mm256_setr_epi64x(v, v + step, v + 2 * step, v + 3 * step);
}

// All ones in the lanes whose fraction lies within kFixedNear of an integer.
TARN_AVX2 inline __m256i FixedLanesNear(__m256i v) {
  const __m256i fraction = _mm256_and_si256(_mm256_add_epi64(v, _mm256_set1_epi64x(kFixedNear)),
                                            _mm256_set1_epi64x(kFixedOne - 1));
  return _mm256_cmpgt_epi64(_mm256_set1_epi64x(2 * kFixedNear), fraction);
}

// The eight lanes of a and b truncated toward zero: their high halves, with (-1, 0) taken to 0.
TARN_AVX2 inline __m256i FixedLanesTrunc(__m256i a, __m256i b) {
  const __m256i high = _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7);
  const __m256i ha = _mm256_permutevar8x32_epi32(a, high);
  const __m256i hb = _mm256_permutevar8x32_epi32(b, high);
  return _mm256_max_epi32(_mm256_permute2x128_si256(ha, hb, 0x20), _mm256_setzero_si256());
}

// Columns [first, last) of a row well inside the picture, eight a step with the coordinates in
// 64-bit lanes. A step where some coordinate lies near an integer goes to `one`, the per-pixel
// form, as do the columns left over.
template <typename One>
TARN_AVX2 void TurnedInsideAvx2(uint32_t* colour, uint32_t* mask, int32_t first, int32_t last,
                                int64_t fixedX, int64_t fixedY, int64_t stepX, int64_t stepY,
                                const TurnedSource& source, One one) {
  __m256i xa = FixedLanes(fixedX, stepX), xb = FixedLanes(fixedX + 4 * stepX, stepX);
  __m256i ya = FixedLanes(fixedY, stepY), yb = FixedLanes(fixedY + 4 * stepY, stepY);
  const __m256i eightX = _mm256_set1_epi64x(8 * stepX), eightY = _mm256_set1_epi64x(8 * stepY);
  const __m256i width = _mm256_set1_epi32(source.width);
  const __m256i channels = _mm256_set1_epi32(static_cast<int32_t>(kMaskTransparent));
  const __m256i key = _mm256_set1_epi32(static_cast<int32_t>(source.key));
  int32_t i = first;
  for (; i + 8 <= last; i += 8) {
    const __m256i close = _mm256_or_si256(_mm256_or_si256(FixedLanesNear(xa), FixedLanesNear(xb)),
                                          _mm256_or_si256(FixedLanesNear(ya), FixedLanesNear(yb)));
    if (!_mm256_testz_si256(close, close)) {
      for (int32_t k = i; k < i + 8; ++k) one(k);
    } else {
      const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(FixedLanesTrunc(ya, yb), width),
                                             FixedLanesTrunc(xa, xb));
      const __m256i c =
          _mm256_i32gather_epi32(reinterpret_cast<const int*>(source.colour), index, 4);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(colour + i), c);
      __m256i m = _mm256_setzero_si256();
      if (source.mask != nullptr) {
        m = _mm256_i32gather_epi32(reinterpret_cast<const int*>(source.mask), index, 4);
      } else if (source.keyed) {
        m = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(c, channels), key), channels);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask + i), m);
    }
    xa = _mm256_add_epi64(xa, eightX);
    xb = _mm256_add_epi64(xb, eightX);
    ya = _mm256_add_epi64(ya, eightY);
    yb = _mm256_add_epi64(yb, eightY);
  }
  for (; i < last; ++i) one(i);
}

// One pass over the destination square, on the bottom-up rows of both planes. Each row walks
// its source coordinates in fixed point; columns far outside the picture are filled, columns
// near its edges test the bounds, and those well inside read without a test.
bool RotatedCopyMake(GraphicLayer& layer, const Surface& source, int32_t side) {
  Surface& copy = layer.rotatedImage.image;
  if (!CopyPlanesEnsure(layer.rotatedImage, side, side, true)) return false;
  copy.type = kSurfaceMasked;
  const double a = layer.angle * kAngleUnitRadians;
  const double c = std::cos(a);
  const double s = std::sin(a);
  const double m = side / 2.0;
  const double halfW = source.width / 2.0;
  const double halfH = source.height / 2.0;
  // Colour-keyed pixels stay transparent; pictures without a mask are opaque.
  const uint32_t key = source.colourPixels[0] & kMaskTransparent;
  const uint32_t* sourceMask = TypeHasMask(source.type) ? source.maskPixels : nullptr;
  const bool keyed = source.type == kSurfaceKeyed;
  const int64_t stepX = Fixed(c);
  const int64_t stepY = Fixed(s);
  const TurnedSource turned{source.colourPixels, sourceMask, source.width, keyed, key};
  static const bool avx2 = __builtin_cpu_supports("avx2");
  // Far wider than the fixed point's drift over a row and the rounding of the doubles.
  constexpr double kMargin = 1.0 / 1024;
  for (int32_t row = 0; row < side; ++row) {
    const double sinY = s * (row - m);
    const double cosY = c * (row - m);
    uint32_t* colour = copy.colourPixels + static_cast<size_t>(row) * side;
    uint32_t* mask = copy.maskPixels + static_cast<size_t>(row) * side;
    const double x0 = c * (0 - m) - sinY + halfW;
    const double y0 = s * (0 - m) + cosY + halfH;
    int32_t outerFirst, outerLast, innerFirst, innerLast;
    Columns(x0, y0, c, s, source, kMargin, side, outerFirst, outerLast);
    Columns(x0, y0, c, s, source, -kMargin, side, innerFirst, innerLast);
    innerFirst = std::clamp(innerFirst, outerFirst, outerLast);
    innerLast = std::clamp(innerLast, innerFirst, outerLast);
    std::fill(colour, colour + outerFirst, 0);
    std::fill(mask, mask + outerFirst, kMaskTransparent);
    std::fill(colour + outerLast, colour + side, 0);
    std::fill(mask + outerLast, mask + side, kMaskTransparent);
    const int64_t fixedX0 = Fixed(x0), fixedY0 = Fixed(y0);
    auto coordinates = [&](int32_t i, int32_t& sx, int32_t& sy) {
      const int64_t fixedX = fixedX0 + stepX * i;
      const int64_t fixedY = fixedY0 + stepY * i;
      if (FixedNearInteger(fixedX) || FixedNearInteger(fixedY)) {
        // Both lie within the square's reach of the picture, far inside 32 bits.
        sx = static_cast<int32_t>(c * (i - m) - sinY + halfW);
        sy = static_cast<int32_t>(s * (i - m) + cosY + halfH);
      } else {
        sx = FixedTrunc(fixedX);
        sy = FixedTrunc(fixedY);
      }
    };
    auto take = [&](int32_t i, size_t index) {
      colour[i] = source.colourPixels[index];
      if (sourceMask != nullptr) {
        mask[i] = sourceMask[index];
      } else {
        mask[i] = keyed && (colour[i] & kMaskTransparent) == key ? kMaskTransparent : 0;
      }
    };
    auto edge = [&](int32_t from, int32_t to) {
      for (int32_t i = from; i < to; ++i) {
        int32_t sx, sy;
        coordinates(i, sx, sy);
        if (sx < 0 || sy < 0 || sx >= source.width || sy >= source.height) {
          colour[i] = 0;
          mask[i] = kMaskTransparent;
          continue;
        }
        take(i, static_cast<size_t>(sy) * source.width + sx);
      }
    };
    edge(outerFirst, innerFirst);
    auto inside = [&](int32_t i) {
      int32_t sx, sy;
      coordinates(i, sx, sy);
      take(i, static_cast<size_t>(sy) * source.width + sx);
    };
    if (avx2) {
      TurnedInsideAvx2(colour, mask, innerFirst, innerLast, fixedX0 + stepX * innerFirst,
                       fixedY0 + stepY * innerFirst, stepX, stepY, turned, inside);
    } else {
      for (int32_t i = innerFirst; i < innerLast; ++i) inside(i);
    }
    edge(innerLast, outerLast);
  }
  return true;
}

}  // namespace

LayerTransformGeometry GraphicLayerTransformGeometry(const GraphicLayer& layer) {
  LayerTransformGeometry g;
  const int32_t w = layer.image.width;
  const int32_t h = layer.image.height;
  double sx = 1.0;
  double sy = 1.0;
  g.scaledWidth = w;
  g.scaledHeight = h;
  if (layer.scaled) {
    sx = layer.scaleX;
    sy = layer.scaleY;
    g.scaledWidth = PixelTrunc(w * sx);
    g.scaledHeight = PixelTrunc(h * sy);
    // The scale centre, in the picture's own pixels, stays in place.
    g.offsetX = layer.scaleCentreX * sx - layer.scaleCentreX;
    g.offsetY = layer.scaleCentreY * sy - layer.scaleCentreY;
  }
  int32_t width = g.scaledWidth;
  int32_t height = g.scaledHeight;
  if (layer.angle != 0.0 && width > 0 && height > 0) {
    g.side = RotatedSide(width, height);
    width = height = g.side;
    // The rotate centre, in the unscaled picture's pixels, stays in place.
    const double m = g.side / 2.0;
    const double a = layer.angle * kAngleUnitRadians;
    const double px = layer.rotateCentreX * sx;
    const double py = layer.rotateCentreY * sy;
    const double u = (g.side - g.scaledWidth) / 2 + px - m;
    const double v = (g.side - g.scaledHeight) / 2 + py - m;
    const double turnedX = PixelTrunc(u * std::cos(a) - v * std::sin(a) + m);
    const double turnedY = PixelTrunc(u * std::sin(a) + v * std::cos(a) + m);
    g.offsetX += turnedX - px;
    g.offsetY += turnedY - py;
  }
  g.drawn =
      RectAt(layer.x - g.offsetX, layer.y - g.offsetY, std::max(width, 0), std::max(height, 0));
  return g;
}

SurfaceRect GraphicLayerDrawnRect(const GraphicLayer& layer) {
  if (GraphicLayerTransformed(layer)) return GraphicLayerTransformGeometry(layer).drawn;
  return RectAt(layer.x, layer.y, layer.image.width, layer.image.height);
}

const Surface* GraphicLayerTransformedImage(GraphicLayer& layer, const LayerTransformGeometry& g) {
  if (layer.image.colourPixels == nullptr) return nullptr;
  const Surface* picture = &layer.image;
  if (layer.scaled) {
    if (g.scaledWidth <= 0 || g.scaledHeight <= 0) return nullptr;
    const CopySource source{&layer.image, layer.imageVersion};
    LayerImageCopy& copy = layer.scaledImage;
    if (!CopyCurrent(copy, source, layer.scaleX, layer.scaleY)) {
      copy.made = false;
      if (!ScaledCopyMake(layer, g)) return nullptr;
      CopyRemember(copy, source, layer.scaleX, layer.scaleY);
    }
    picture = &copy.image;
  }
  if (g.side == 0) return picture;
  // An angle run off to infinity by a script's speed turns to no picture at all.
  if (!std::isfinite(layer.angle)) return nullptr;
  const CopySource source{picture, layer.scaled ? layer.scaledImage.version : layer.imageVersion};
  LayerImageCopy& copy = layer.rotatedImage;
  if (!CopyCurrent(copy, source, layer.angle, 0.0)) {
    copy.made = false;
    if (!RotatedCopyMake(layer, *picture, g.side)) return nullptr;
    CopyRemember(copy, source, layer.angle, 0.0);
  }
  return &copy.image;
}

}  // namespace tarn
