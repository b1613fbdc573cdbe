#include "graphics/graphic_layer_transform.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "graphics/pixel_kernels.h"
#include "graphics/surface_blit.h"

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

LayerCopyKey KeyOf(const Surface& s, uint32_t version, double a, double b) {
  return {s.colourPixels, s.maskPixels, s.width, s.height, s.type, version, a, b};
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

// The `count` columns of a row from colour[0] on, all well inside the picture, eight a step with
// the coordinates in 64-bit lanes. A step where some coordinate lies near an integer goes to
// `one`, the per-pixel form, as do the columns left over.
template <typename One>
TARN_AVX2 void TurnedInsideAvx2(uint32_t* colour, uint32_t* mask, int32_t count, int64_t fixedX,
                                int64_t fixedY, int64_t stepX, int64_t stepY,
                                const TurnedSource& source, One one) {
  __m256i xa = FixedLanes(fixedX, stepX), xb = FixedLanes(fixedX + 4 * stepX, stepX);
  __m256i ya = FixedLanes(fixedY, stepY), yb = FixedLanes(fixedY + 4 * stepY, stepY);
  const __m256i eightX = _mm256_set1_epi64x(8 * stepX), eightY = _mm256_set1_epi64x(8 * stepY);
  const __m256i width = _mm256_set1_epi32(source.width);
  const __m256i channels = _mm256_set1_epi32(static_cast<int32_t>(kMaskTransparent));
  const __m256i key = _mm256_set1_epi32(static_cast<int32_t>(source.key));
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i close = _mm256_or_si256(_mm256_or_si256(FixedLanesNear(xa), FixedLanesNear(xb)),
                                          _mm256_or_si256(FixedLanesNear(ya), FixedLanesNear(yb)));
    if (!_mm256_testz_si256(close, close)) {
      for (int32_t k = i; k < i + 8; ++k) one(k);
    } else {
      const __m256i index = _mm256_add_epi32(_mm256_mullo_epi32(FixedLanesTrunc(ya, yb), width),
                                             FixedLanesTrunc(xa, xb));
      // Loads one by one beat the gathers here.
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
      for (int k = 0; k < 8; ++k) colour[i + k] = source.colour[at[k]];
      if (source.mask != nullptr) {
        for (int k = 0; k < 8; ++k) mask[i + k] = source.mask[at[k]];
      } else {
        __m256i m = _mm256_setzero_si256();
        if (source.keyed) {
          const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colour + i));
          m = _mm256_and_si256(_mm256_cmpeq_epi32(_mm256_and_si256(c, channels), key), channels);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mask + i), m);
      }
    }
    xa = _mm256_add_epi64(xa, eightX);
    xb = _mm256_add_epi64(xb, eightX);
    ya = _mm256_add_epi64(ya, eightY);
    yb = _mm256_add_epi64(yb, eightY);
  }
  for (; i < count; ++i) one(i);
}

// The turn of a picture into a square of `side`, row by row on the bottom-up rows of the
// square. Each row walks its source coordinates in fixed point; columns far outside the picture
// are transparent, columns near its edges test the bounds, and those well inside read without a
// test.
class Turn {
 public:
  Turn(const Surface& source, double angle, int32_t side)
      : source_(source),
        side_(side),
        c_(std::cos(angle * kAngleUnitRadians)),
        s_(std::sin(angle * kAngleUnitRadians)),
        m_(side / 2.0),
        halfW_(source.width / 2.0),
        halfH_(source.height / 2.0),
        stepX_(Fixed(c_)),
        stepY_(Fixed(s_)),
        // Colour-keyed pixels stay transparent; pictures without a mask are opaque.
        turned_{source.colourPixels, TypeHasMask(source.type) ? source.maskPixels : nullptr,
                source.width, source.type == kSurfaceKeyed,
                source.colourPixels[0] & kMaskTransparent} {}

  // The columns [first, last) of a row that may show the picture; the rest are transparent.
  void Reach(int32_t row, int32_t& first, int32_t& last) const {
    Columns(X0(row), Y0(row), c_, s_, source_, kMargin, side_, first, last);
  }

  // Columns [from, to) of a row into colour[i - from] and mask[i - from].
  void Row(int32_t row, int32_t from, int32_t to, uint32_t* colour, uint32_t* mask) const {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    const double sinY = s_ * (row - m_);
    const double cosY = c_ * (row - m_);
    const double x0 = X0(row), y0 = Y0(row);
    int32_t outerFirst, outerLast, innerFirst, innerLast;
    Columns(x0, y0, c_, s_, source_, kMargin, side_, outerFirst, outerLast);
    Columns(x0, y0, c_, s_, source_, -kMargin, side_, innerFirst, innerLast);
    outerFirst = std::clamp(outerFirst, from, to);
    outerLast = std::clamp(outerLast, outerFirst, to);
    innerFirst = std::clamp(innerFirst, outerFirst, outerLast);
    innerLast = std::clamp(innerLast, innerFirst, outerLast);
    std::fill(colour, colour + (outerFirst - from), 0);
    std::fill(mask, mask + (outerFirst - from), kMaskTransparent);
    std::fill(colour + (outerLast - from), colour + (to - from), 0);
    std::fill(mask + (outerLast - from), mask + (to - from), kMaskTransparent);
    const int64_t fixedX0 = Fixed(x0), fixedY0 = Fixed(y0);
    auto coordinates = [&](int32_t i, int32_t& sx, int32_t& sy) {
      const int64_t fixedX = fixedX0 + stepX_ * i;
      const int64_t fixedY = fixedY0 + stepY_ * i;
      if (FixedNearInteger(fixedX) || FixedNearInteger(fixedY)) {
        // Both lie within the square's reach of the picture, far inside 32 bits.
        sx = static_cast<int32_t>(c_ * (i - m_) - sinY + halfW_);
        sy = static_cast<int32_t>(s_ * (i - m_) + cosY + halfH_);
      } else {
        sx = FixedTrunc(fixedX);
        sy = FixedTrunc(fixedY);
      }
    };
    auto take = [&](int32_t i, size_t index) {
      const uint32_t pixel = turned_.colour[index];
      colour[i - from] = pixel;
      if (turned_.mask != nullptr) {
        mask[i - from] = turned_.mask[index];
      } else {
        const bool clear = turned_.keyed && (pixel & kMaskTransparent) == turned_.key;
        mask[i - from] = clear ? kMaskTransparent : 0;
      }
    };
    auto edge = [&](int32_t first, int32_t last) {
      for (int32_t i = first; i < last; ++i) {
        int32_t sx, sy;
        coordinates(i, sx, sy);
        if (sx < 0 || sy < 0 || sx >= source_.width || sy >= source_.height) {
          colour[i - from] = 0;
          mask[i - from] = kMaskTransparent;
          continue;
        }
        take(i, static_cast<size_t>(sy) * source_.width + sx);
      }
    };
    edge(outerFirst, innerFirst);
    // Column innerFirst + k.
    auto inside = [&](int32_t k) {
      int32_t sx, sy;
      coordinates(innerFirst + k, sx, sy);
      take(innerFirst + k, static_cast<size_t>(sy) * source_.width + sx);
    };
    const int32_t count = innerLast - innerFirst;
    if (avx2) {
      TurnedInsideAvx2(colour + (innerFirst - from), mask + (innerFirst - from), count,
                       fixedX0 + stepX_ * innerFirst, fixedY0 + stepY_ * innerFirst, stepX_, stepY_,
                       turned_, inside);
    } else {
      for (int32_t k = 0; k < count; ++k) inside(k);
    }
    edge(innerLast, outerLast);
  }

 private:
  // Far wider than the fixed point's drift over a row and the rounding of the doubles.
  static constexpr double kMargin = 1.0 / 1024;

  double X0(int32_t row) const { return c_ * (0 - m_) - s_ * (row - m_) + halfW_; }
  double Y0(int32_t row) const { return s_ * (0 - m_) + c_ * (row - m_) + halfH_; }

  const Surface& source_;
  int32_t side_;
  double c_, s_, m_, halfW_, halfH_;
  int64_t stepX_, stepY_;
  TurnedSource turned_;
};

bool RotatedCopyMake(GraphicLayer& layer, const Surface& source, int32_t side) {
  Surface& copy = layer.rotatedImage.image;
  if (!CopyPlanesEnsure(layer.rotatedImage, side, side, true)) return false;
  copy.type = kSurfaceMasked;
  const Turn turn(source, layer.angle, side);
  for (int32_t row = 0; row < side; ++row) {
    const size_t at = static_cast<size_t>(row) * side;
    turn.Row(row, 0, side, copy.colourPixels + at, copy.maskPixels + at);
  }
  return true;
}

// The copy for `key`, made by `make` unless it is current.
template <typename Make>
const Surface* CopyEnsure(LayerImageCopy& copy, const LayerCopyKey& key, Make make) {
  if (!copy.made || !(copy.key == key)) {
    copy.made = false;
    if (!make()) return nullptr;
    copy.made = true;
    copy.key = key;
    ++copy.version;
  }
  return &copy.image;
}

LayerCopyKey ScaleKey(const GraphicLayer& layer) {
  return KeyOf(layer.image, layer.imageVersion, layer.scaleX, layer.scaleY);
}

// The picture the turn reads: the layer's own or its scaled copy, remade when out of date.
const Surface* TurnSource(GraphicLayer& layer, const LayerTransformGeometry& g) {
  if (layer.image.colourPixels == nullptr) return nullptr;
  if (!layer.scaled) return &layer.image;
  if (g.scaledWidth <= 0 || g.scaledHeight <= 0) return nullptr;
  return CopyEnsure(layer.scaledImage, ScaleKey(layer), [&] { return ScaledCopyMake(layer, g); });
}

LayerCopyKey TurnKey(const GraphicLayer& layer, const Surface& picture) {
  const uint32_t version = layer.scaled ? layer.scaledImage.version : layer.imageVersion;
  return KeyOf(picture, version, layer.angle, 0.0);
}

// Whether to draw without the copy for `key`: not while the copy is current, nor when the last
// frame drew the same without it, since a layer holding still is drawn faster from its copy.
bool DirectDue(LayerImageCopy& copy, const LayerCopyKey& key) {
  if (copy.made && copy.key == key) return false;
  if (copy.drawnDirect && copy.direct == key) return false;
  copy.drawnDirect = true;
  copy.direct = key;
  return true;
}

// The part of the drawn rectangle within the clip and the target.
SurfaceRect Visible(SurfaceRect drawn, SurfaceRect clip, const Surface& target) {
  return {std::max({clip.left, drawn.left, 0}), std::max({clip.top, drawn.top, 0}),
          std::min({clip.right, drawn.right, target.width}),
          std::min({clip.bottom, drawn.bottom, target.height})};
}

// The planes a turned draw works in, a row of the square at a time; kept from call to call.
Surface* RowEnsure(int32_t width) {
  thread_local LayerImageCopy row;
  if (!CopyPlanesEnsure(row, width, 1, true)) return nullptr;
  row.image.type = kSurfaceMasked;
  return &row.image;
}

// A turned picture drawn row by row: of each square row that lands in the clip, only the
// columns that may show the picture.
bool TurnedDraw(GraphicLayer& layer, const LayerTransformGeometry& g, Surface& target,
                SurfaceRect clip) {
  // An angle run off to infinity draws nothing, and a square too large for a copy is too large
  // to draw, as the copy path has them.
  if (!std::isfinite(layer.angle) || int64_t{g.side} * g.side > kCopyMaxPixels) return false;
  const Surface* picture = TurnSource(layer, g);
  if (picture == nullptr || !DirectDue(layer.rotatedImage, TurnKey(layer, *picture))) {
    return false;
  }
  const SurfaceRect v = Visible(g.drawn, clip, target);
  if (v.left >= v.right) return true;
  const Turn turn(*picture, layer.angle, g.side);
  for (int32_t y = v.top; y < v.bottom; ++y) {
    const int32_t squareRow = g.side - 1 - (y - g.drawn.top);
    int32_t first, last;
    turn.Reach(squareRow, first, last);
    first = std::max(first, v.left - g.drawn.left);
    last = std::min(last, v.right - g.drawn.left);
    if (first >= last) continue;
    Surface* row = RowEnsure(last - first);
    if (row == nullptr) return true;
    turn.Row(squareRow, first, last, row->colourPixels, row->maskPixels);
    SurfaceBlit(target, g.drawn.left + first, y, *row, {0, 0, last - first, 1}, layer.alpha);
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
  const Surface* picture = TurnSource(layer, g);
  if (picture == nullptr || g.side == 0) return picture;
  // An angle run off to infinity by a script's speed turns to no picture at all.
  if (!std::isfinite(layer.angle)) return nullptr;
  return CopyEnsure(layer.rotatedImage, TurnKey(layer, *picture),
                    [&] { return RotatedCopyMake(layer, *picture, g.side); });
}

bool GraphicLayerTurnedDraw(GraphicLayer& layer, const LayerTransformGeometry& g, Surface& target,
                            SurfaceRect clip) {
  if (g.side == 0 || layer.image.colourPixels == nullptr || target.colourPixels == nullptr) {
    return false;
  }
  return TurnedDraw(layer, g, target, clip);
}

}  // namespace tarn
