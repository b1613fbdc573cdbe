#include "graphics/surface_bmp.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <optional>

#include "shell/byte_reader.h"

namespace tarn {

namespace {

constexpr uint32_t kBmpFileHeaderSize = 14;
constexpr uint32_t kBmpCoreHeaderSize = 12;
constexpr uint32_t kBmpInfoHeaderSize = 40;
constexpr uint32_t kBmpRgb = 0;
constexpr uint32_t kBmpRle8 = 1;
constexpr uint32_t kBmpRle4 = 2;
constexpr uint32_t kBmpBitFields = 3;

struct BmpImage {
  int32_t width = 0;
  int32_t height = 0;
  bool topDown = false;
  uint32_t bitCount = 0;
  uint32_t compression = kBmpRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, fourth byte
  std::vector<uint32_t> palette;     // 0x00RRGGBB
  uint64_t pixelOffset = 0;
};

bool BmpDepthValid(uint32_t bitCount, uint32_t compression) {
  switch (compression) {
    case kBmpRgb:
      return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 ||
             bitCount == 32;
    case kBmpRle8:
      return bitCount == 8;
    case kBmpRle4:
      return bitCount == 4;
    case kBmpBitFields:
      return bitCount == 16 || bitCount == 32;
    default:
      return false;
  }
}

bool BmpPaletteRead(const ByteReader& file, uint64_t offset, uint32_t count, uint32_t entrySize,
                    BmpImage& image) {
  if (!file.Holds(offset, static_cast<uint64_t>(count) * entrySize)) return false;
  image.palette.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = offset + static_cast<uint64_t>(i) * entrySize;
    image.palette[i] = *file.U8(at) | (*file.U8(at + 1) << 8) | (*file.U8(at + 2) << 16);
  }
  return true;
}

std::optional<BmpImage> BmpParse(std::span<const uint8_t> data) {
  const ByteReader file(data);
  const auto magic = file.U16(0);
  const auto pixelOffset = file.U32(10);
  const auto headerSize = file.U32(kBmpFileHeaderSize);
  if (!magic || *magic != 0x4D42 || !pixelOffset || !headerSize) return std::nullopt;
  BmpImage image;
  image.pixelOffset = *pixelOffset;
  uint32_t entrySize = 4;
  uint32_t colourCount = 0;
  uint64_t tableOffset = kBmpFileHeaderSize + static_cast<uint64_t>(*headerSize);
  const uint64_t h = kBmpFileHeaderSize;
  if (*headerSize == kBmpCoreHeaderSize) {
    const auto w16 = file.U16(h + 4), h16 = file.U16(h + 6), bits = file.U16(h + 10);
    if (!w16 || !h16 || !bits) return std::nullopt;
    image.width = *w16;
    image.height = *h16;
    image.bitCount = *bits;
    entrySize = 3;
  } else if (*headerSize >= kBmpInfoHeaderSize) {
    const auto w32 = file.I32(h + 4), h32 = file.I32(h + 8);
    const auto bits = file.U16(h + 14);
    const auto compression = file.U32(h + 16), used = file.U32(h + 32);
    if (!w32 || !h32 || !bits || !compression || !used) return std::nullopt;
    image.width = *w32;
    image.topDown = *h32 < 0;
    image.height = *h32 < 0 ? (*h32 == INT32_MIN ? 0 : -*h32) : *h32;
    image.bitCount = *bits;
    image.compression = *compression;
    colourCount = *used;
    if (image.compression == kBmpBitFields) {
      // The masks follow a plain information header, or are its own last fields.
      const uint64_t at = *headerSize == kBmpInfoHeaderSize ? tableOffset : h + 40;
      for (int i = 0; i < 3; ++i) {
        const auto mask = file.U32(at + 4 * i);
        if (!mask) return std::nullopt;
        image.masks[i] = *mask;
      }
      if (*headerSize >= 56) image.masks[3] = file.U32(h + 52).value_or(0);
      if (*headerSize == kBmpInfoHeaderSize) tableOffset += 12;
    }
  } else {
    return std::nullopt;
  }
  if (image.width <= 0 || image.height <= 0 || image.width > kSurfaceMaxSide ||
      image.height > kSurfaceMaxSide) {
    return std::nullopt;
  }
  if (!BmpDepthValid(image.bitCount, image.compression)) return std::nullopt;
  if (image.topDown && image.compression != kBmpRgb && image.compression != kBmpBitFields) {
    return std::nullopt;
  }
  if (image.compression == kBmpRgb && image.bitCount == 16) {
    image.masks[0] = 0x7C00;
    image.masks[1] = 0x03E0;
    image.masks[2] = 0x001F;
  }
  if (image.bitCount <= 8) {
    const uint32_t full = 1u << image.bitCount;
    const uint32_t count = colourCount == 0 || colourCount > full ? full : colourCount;
    if (!BmpPaletteRead(file, tableOffset, count, entrySize, image)) return std::nullopt;
  }
  if (image.pixelOffset >= file.size()) return std::nullopt;
  return image;
}

// Widens a channel of `bits` bits to 8 by repeating its bits, so that full scale stays 255.
uint32_t ChannelWiden(uint32_t value, int bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return (value >> (bits - 8)) & 0xFF;
  uint32_t result = 0;
  for (int pos = 8 - bits; pos > -bits; pos -= bits) {
    result |= pos >= 0 ? value << pos : value >> -pos;
  }
  return result & 0xFF;
}

uint32_t ChannelExtract(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  return ChannelWiden((pixel & mask) >> shift, std::popcount(mask));
}

class BmpWriter {
 public:
  BmpWriter(const BmpImage& image, Surface& surface, uint32_t* plane, bool keepFourthByte)
      : image_(image), surface_(surface), plane_(plane), keepFourthByte_(keepFourthByte) {}

  // Stores pixel x of BMP image row y (from the top) when it lies on the plane.
  void Put(int32_t x, int32_t y, uint32_t pixel) {
    if (x < surface_.width && y < surface_.height) surface_.Row(plane_, y)[x] = pixel;
  }
  uint32_t Indexed(uint32_t index) const {
    return index < image_.palette.size() ? image_.palette[index] : 0;
  }
  uint32_t Packed(uint32_t raw) const {
    uint32_t pixel = ChannelExtract(raw, image_.masks[2]) |
                     (ChannelExtract(raw, image_.masks[1]) << 8) |
                     (ChannelExtract(raw, image_.masks[0]) << 16);
    if (keepFourthByte_) pixel |= ChannelExtract(raw, image_.masks[3]) << 24;
    return pixel;
  }

  void Row(std::span<const uint8_t> row, int32_t y) {
    const int32_t columns = std::min(image_.width, surface_.width);
    if (y >= surface_.height) return;
    uint32_t* out = surface_.Row(plane_, y);
    switch (image_.bitCount) {
      case 1:
      case 4:
      case 8: {
        const uint32_t bits = image_.bitCount;
        const uint32_t perByte = 8 / bits;
        for (int32_t x = 0; x < columns; ++x) {
          const uint32_t shift = 8 - bits * (x % perByte + 1);
          out[x] = Indexed((row[x / perByte] >> shift) & ((1u << bits) - 1));
        }
        break;
      }
      case 16:
        for (int32_t x = 0; x < columns; ++x) out[x] = Packed(row[2 * x] | (row[2 * x + 1] << 8));
        break;
      case 24:
        for (int32_t x = 0; x < columns; ++x) {
          out[x] = row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        }
        break;
      case 32:
        if (image_.compression == kBmpBitFields) {
          for (int32_t x = 0; x < columns; ++x) {
            std::memcpy(&out[x], &row[4 * x], 4);
            out[x] = Packed(out[x]);
          }
        } else {
          std::memcpy(out, row.data(), static_cast<size_t>(columns) * 4);
          if (!keepFourthByte_) {
            for (int32_t x = 0; x < columns; ++x) out[x] &= 0x00FFFFFF;
          }
        }
        break;
    }
  }

 private:
  const BmpImage& image_;
  Surface& surface_;
  uint32_t* plane_;
  bool keepFourthByte_;
};

bool BmpRowsConvert(const BmpImage& image, const ByteReader& file, BmpWriter& writer) {
  const uint64_t stride = ((static_cast<uint64_t>(image.width) * image.bitCount + 31) / 32) * 4;
  const uint64_t used = (static_cast<uint64_t>(image.width) * image.bitCount + 7) / 8;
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
  const bool four = image.compression == kBmpRle4;
  uint64_t at = image.pixelOffset;
  int64_t x = 0;
  int32_t row = 0;  // counted from the bottom
  auto put = [&](uint32_t index) {
    if (x < image.width) {
      writer.Put(static_cast<int32_t>(x), image.height - 1 - row, writer.Indexed(index));
    }
    ++x;
  };
  while (row < image.height) {
    const auto count = file.U8(at), code = file.U8(at + 1);
    if (!count || !code) return false;
    at += 2;
    if (*count > 0) {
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
  if (image.compression == kBmpRle8 || image.compression == kBmpRle4) {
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
  const size_t stride = (static_cast<size_t>(surface.width) * 3 + 3) & ~size_t{3};
  const size_t size = 54 + stride * surface.height;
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
