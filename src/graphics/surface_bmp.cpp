/*
 * Decodes BMP file images into a surface's colour or mask plane, and writes a colour plane out as
 * a 24-bit BMP. Both decoders let BmpParse check the headers, create the plane, and then have
 * BmpConvert take the plain-row or the run-length path. Both paths store through a BmpWriter,
 * which drops pixels outside the surface. The plane must exist before BmpConvert runs, and the
 * surface type is set last, once the whole image has converted.
 */
#include "graphics/surface_bmp.h"

#include <algorithm>
#include <optional>

#include "shell/byte_reader.h"
#include "shell/dib.h"

namespace tarn {

namespace {

constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint16_t kBmpMagic = 0x4D42;  // "BM"

// A file's bitmap and where its rows begin.
struct BmpImage : DibImage {
  uint64_t pixelOffset = 0;
};

bool BmpDepthValid(uint32_t bitCount, uint32_t compression) {
  switch (compression) {
    case kDibRgb:
      return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
             bitCount == 32;
    case kDibRle8:
      return bitCount == 8;
    case kDibRle4:
      return bitCount == 4;
    case kDibBitFields:
      return bitCount == 16 || bitCount == 32;
    default:
      return false;
  }
}

// The converters rely on these checks: both sides lie in 1 to kSurfaceMaxSide, the depth fits the
// compression, and the pixel data starts inside the file. Whether enough data follows is left to
// them.
std::optional<BmpImage> BmpParse(std::span<const uint8_t> data) {
  const ByteReader file(data);
  const auto magic = file.U16(0);
  const auto pixelOffset = file.U32(10);
  if (!magic || *magic != kBmpMagic || !pixelOffset) return std::nullopt;
  std::optional<DibImage> dib = DibHeaderRead(file, kBmpFileHeaderSize);
  if (!dib) return std::nullopt;
  BmpImage image;
  static_cast<DibImage&>(image) = std::move(*dib);
  image.pixelOffset = *pixelOffset;
  if (image.width <= 0 || image.height <= 0 || image.width > kSurfaceMaxSide ||
      image.height > kSurfaceMaxSide) {
    return std::nullopt;
  }
  if (!BmpDepthValid(image.bitCount, image.compression)) return std::nullopt;
  // BmpRleConvert counts rows from the bottom, so a top-down run-length image is refused.
  if (image.topDown && image.compression != kDibRgb && image.compression != kDibBitFields) {
    return std::nullopt;
  }
  if (image.pixelOffset >= file.size()) return std::nullopt;
  return image;
}

class BmpWriter {
 public:
  BmpWriter(const BmpImage& image, Surface& surface, uint32_t* plane, bool keepFourthByte)
      : image_(image), surface_(surface), plane_(plane), keepFourthByte_(keepFourthByte) {}

  // Stores pixel x of BMP image row y (from the top) when it lies on the plane.
  void Put(int32_t x, int32_t y, uint32_t pixel) {
    // Only the upper bounds are tested; BmpRleConvert never passes a negative x or y.
    if (x < surface_.width && y < surface_.height) surface_.Row(plane_, y)[x] = pixel;
  }
  uint32_t Indexed(uint32_t index) const {
    return index < image_.palette.size() ? image_.palette[index] : 0;
  }
  void Row(std::span<const uint8_t> row, int32_t y) {
    const int32_t columns = std::min(image_.width, surface_.width);
    if (y >= surface_.height) return;
    uint32_t* out = surface_.Row(plane_, y);
    for (int32_t x = 0; x < columns; ++x) out[x] = DibPixel(image_, row, x, keepFourthByte_);
  }

 private:
  const BmpImage& image_;
  Surface& surface_;
  uint32_t* plane_;
  bool keepFourthByte_;
};

bool BmpRowsConvert(const BmpImage& image, const ByteReader& file, BmpWriter& writer) {
  const uint64_t stride = DibRowStride(image);
  // One range test covers all rows, which is why the loop dereferences Bytes untested. With a
  // stride of 12 and 9 used bytes, two rows need 12 + 9 = 21 bytes.
  const uint64_t used = DibRowBytes(image);
  // The last row may lack its padding.
  if (!file.Holds(image.pixelOffset, stride * (image.height - 1) + used)) return false;
  for (int32_t r = 0; r < image.height; ++r) {
    const int32_t y = image.topDown ? r : image.height - 1 - r;
    writer.Row(*file.Bytes(image.pixelOffset + stride * r, used), y);
  }
  return true;
}

// Run-length coded rows: pixels the codes skip keep the plane's 0. A stream that ends before all
// rows are reached, or whose codes leave the image, is broken.
bool BmpRleConvert(const BmpImage& image, const ByteReader& file, BmpWriter& writer) {
  const bool four = image.compression == kDibRle4;
  uint64_t at = image.pixelOffset;
  // 64 bits wide, since runs and jumps can push x far beyond the right edge before a row ends.
  int64_t x = 0;
  int32_t row = 0;  // counted from the bottom
  auto put = [&](uint32_t index) {
    if (x < image.width) {
      writer.Put(static_cast<int32_t>(x), image.height - 1 - row, writer.Indexed(index));
    }
    // x advances past the right edge too, so surplus pixels are dropped instead of wrapping into
    // the next row.
    ++x;
  };
  while (row < image.height) {
    const auto count = file.U8(at), code = file.U8(at + 1);
    if (!count || !code) return false;
    at += 2;
    if (*count > 0) {
      // Four-bit runs alternate the two halves of the byte, high half first: count 3 with code
      // 0x5A gives 5, 10, 5.
      for (uint32_t i = 0; i < *count; ++i) put(four ? (i % 2 ? *code & 15 : *code >> 4) : *code);
      continue;
    }
    if (*code == 0) {
      x = 0;
      ++row;
    } else if (*code == 1) {
      return true;
    } else if (*code == 2) {
      const auto dx = file.U8(at), dy = file.U8(at + 1);
      if (!dx || !dy) return false;
      at += 2;
      x += *dx;
      row += *dy;
    } else {
      const uint32_t n = *code;
      // Two four-bit pixels share a byte, rounded up: n = 5 reads 3 bytes. The stream then moves
      // on by 4, as literal runs are padded to an even length.
      const uint64_t bytes = four ? (n + 1) / 2 : n;
      const auto run = file.Bytes(at, bytes);
      if (!run) return false;
      for (uint32_t i = 0; i < n; ++i) {
        put(four ? (i % 2 ? (*run)[i / 2] & 15 : (*run)[i / 2] >> 4) : (*run)[i]);
      }
      at += (bytes + 1) & ~uint64_t{1};
    }
  }
  return true;
}

bool BmpConvert(const BmpImage& image, std::span<const uint8_t> data, Surface& surface,
                uint32_t* plane, bool keepFourthByte) {
  const ByteReader file(data);
  BmpWriter writer(image, surface, plane, keepFourthByte);
  if (image.compression == kDibRle8 || image.compression == kDibRle4) {
    return BmpRleConvert(image, file, writer);
  }
  return BmpRowsConvert(image, file, writer);
}

}  // namespace

bool SurfaceBmpDecode(Surface& surface, std::span<const uint8_t> data) {
  const auto image = BmpParse(data);
  if (!image) {
    SurfaceRelease(surface);
    return false;
  }
  // A failed create is returned without a release, because the loader's DecodeStep reads the
  // surface's width and height afterwards to tell a too large picture from a broken one.
  if (!SurfaceCreate(surface, image->width, image->height, 32)) return false;
  if (!BmpConvert(*image, data, surface, surface.colourPixels, false)) {
    SurfaceRelease(surface);
    return false;
  }
  surface.type = kSurfaceOpaque;
  return true;
}

bool SurfaceMaskBmpDecode(Surface& surface, std::span<const uint8_t> data) {
  const auto image = BmpParse(data);
  if (!image || !SurfaceMaskCreate(surface)) return false;
  if (!BmpConvert(*image, data, surface, surface.maskPixels, true)) return false;
  surface.type = kSurfaceMasked;
  return true;
}

bool SurfaceBmpImageGet(const Surface& surface, std::vector<uint8_t>& image) {
  if (surface.colourPixels == nullptr) return false;
  // Rows are padded to a multiple of 4 bytes: width 5 gives 15 + 3 = 18, cut down to 16.
  const size_t stride = (static_cast<size_t>(surface.width) * 3 + 3) & ~size_t{3};
  const size_t size = 54 + stride * surface.height;
  // The zero fill also supplies the row padding and the header fields not set below, such as
  // compression, where 0 means uncompressed.
  image.assign(size, 0);
  image[0] = 'B';
  image[1] = 'M';
  LittleEndianPutU32(image, 2, static_cast<uint32_t>(size));
  LittleEndianPutU32(image, 10, 54);
  LittleEndianPutU32(image, 14, 40);
  LittleEndianPutU32(image, 18, static_cast<uint32_t>(surface.width));
  LittleEndianPutU32(image, 22, static_cast<uint32_t>(surface.height));
  LittleEndianPutU16(image, 26, 1);
  LittleEndianPutU16(image, 28, 24);
  for (int32_t row = 0; row < surface.height; ++row) {
    // Indexed directly instead of through Surface::Row: the plane already holds its bottom row
    // first, as the file needs, so rows copy in memory order.
    const uint32_t* in = surface.colourPixels + static_cast<size_t>(row) * surface.width;
    uint8_t* out = image.data() + 54 + stride * row;
    for (int32_t x = 0; x < surface.width; ++x) {
      out[3 * x] = in[x] & 0xFF;
      out[3 * x + 1] = (in[x] >> 8) & 0xFF;
      out[3 * x + 2] = (in[x] >> 16) & 0xFF;
    }
  }
  return true;
}

}  // namespace tarn
