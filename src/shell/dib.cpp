/*
 * Reads bitmap headers of several sizes into one DibImage and turns stored pixels into packed
 * colour values. DibHeaderRead must come first: it fills in the masks, the palette and the end of
 * the table, on which DibPixel and the callers' row offsets depend. The row functions work from
 * width and bit count alone, and bounds of the pixel rows are left to the caller.
 */
#include "shell/dib.h"

#include <bit>
#include <climits>
#include <cstring>

namespace tarn {

namespace {

constexpr uint32_t kBitFieldsHeaderWithMasks = 52;  // the masks are the header's own fields
constexpr uint32_t kAlphaMaskHeaderSize = 56;

// Entries are stored blue, green, red, so the bytes land in 0x00RRGGBB order; a fourth byte, if
// present, is skipped. The one range check up front permits the unchecked dereferences in the
// loop.
bool PaletteRead(const ByteReader& data, uint64_t offset, uint32_t count, uint32_t entrySize,
                 DibImage& image) {
  if (!data.Holds(offset, static_cast<uint64_t>(count) * entrySize)) return false;
  image.palette.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t at = offset + static_cast<uint64_t>(i) * entrySize;
    image.palette[i] = *data.U8(at) | (*data.U8(at + 1) << 8) | (*data.U8(at + 2) << 16);
  }
  return true;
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
  // An absent channel must leave here: an empty mask would make the shift below 32, which is
  // undefined for a 32-bit value.
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  return ChannelWiden((pixel & mask) >> shift, std::popcount(mask));
}

uint32_t Packed(const DibImage& image, uint32_t raw, bool keepFourthByte) {
  uint32_t pixel = ChannelExtract(raw, image.masks[2]) |
                   (ChannelExtract(raw, image.masks[1]) << 8) |
                   (ChannelExtract(raw, image.masks[0]) << 16);
  if (keepFourthByte) pixel |= ChannelExtract(raw, image.masks[3]) << 24;
  return pixel;
}

}  // namespace

std::optional<DibImage> DibHeaderRead(const ByteReader& data, uint64_t h) {
  const auto headerSize = data.U32(h);
  if (!headerSize) return std::nullopt;
  DibImage image;
  image.headerSize = *headerSize;
  uint32_t entrySize = 4;
  uint32_t colourCount = 0;
  // Kept in 64 bits, so that a huge header size points past the data instead of wrapping round.
  uint64_t tableOffset = h + *headerSize;
  // The short header has unsigned 16-bit sides and three-byte palette entries. Compression and
  // topDown keep their defaults.
  if (*headerSize == kDibCoreHeaderSize) {
    const auto w16 = data.U16(h + 4), h16 = data.U16(h + 6), bits = data.U16(h + 10);
    if (!w16 || !h16 || !bits) return std::nullopt;
    image.width = *w16;
    image.height = *h16;
    image.bitCount = *bits;
    entrySize = 3;
  } else if (*headerSize >= kDibInfoHeaderSize) {
    const auto w32 = data.I32(h + 4), h32 = data.I32(h + 8);
    const auto bits = data.U16(h + 14);
    const auto compression = data.U32(h + 16), used = data.U32(h + 32);
    if (!w32 || !h32 || !bits || !compression || !used) return std::nullopt;
    image.width = *w32;
    image.topDown = *h32 < 0;
    // INT32_MIN has no positive counterpart, so it becomes height 0, which the caller has to
    // reject.
    image.height = *h32 < 0 ? (*h32 == INT32_MIN ? 0 : -*h32) : *h32;
    image.bitCount = *bits;
    image.compression = *compression;
    colourCount = *used;
    if (image.compression == kDibBitFields) {
      // The masks follow a plain information header, or are its own last fields.
      const uint64_t at = *headerSize == kDibInfoHeaderSize ? tableOffset : h + 40;
      for (int i = 0; i < 3; ++i) {
        const auto mask = data.U32(at + 4 * i);
        if (!mask) return std::nullopt;
        image.masks[i] = *mask;
      }
      if (*headerSize >= kAlphaMaskHeaderSize) {
        image.masks[3] = data.U32(h + kBitFieldsHeaderWithMasks).value_or(0);
      }
      // The three masks sit between header and colour table: with a 40-byte header at offset 0,
      // the table starts at 52.
      if (*headerSize == kDibInfoHeaderSize) tableOffset += 12;
    }
  } else {
    return std::nullopt;
  }
  // Uncompressed 16-bit pixels carry no masks of their own; these are five bits per channel with
  // the top bit unused.
  if (image.compression == kDibRgb && image.bitCount == 16) {
    image.masks[0] = 0x7C00;
    image.masks[1] = 0x03E0;
    image.masks[2] = 0x001F;
  }
  image.tableEnd = tableOffset;
  if (image.bitCount >= 1 && image.bitCount <= 8) {
    const uint32_t full = 1u << image.bitCount;
    // At 4 bits, a stored count of 0 or 300 gives 16 entries, while 10 stays 10 and leaves a short
    // palette.
    const uint32_t count = colourCount == 0 || colourCount > full ? full : colourCount;
    if (!PaletteRead(data, tableOffset, count, entrySize, image)) return std::nullopt;
    image.tableEnd = tableOffset + uint64_t(count) * entrySize;
  }
  return image;
}

// Rows are padded to four bytes: 33 pixels at 1 bit use 5 bytes, but the next row starts after 8.
uint64_t DibRowStride(const DibImage& image) {
  return ((static_cast<uint64_t>(image.width) * image.bitCount + 31) / 32) * 4;
}

uint64_t DibRowBytes(const DibImage& image) {
  return (static_cast<uint64_t>(image.width) * image.bitCount + 7) / 8;
}

uint32_t DibPixel(const DibImage& image, std::span<const uint8_t> row, int32_t x,
                  bool keepFourthByte) {
  switch (image.bitCount) {
    case 1:
    case 4:
    case 8: {
      const uint32_t bits = image.bitCount;
      const uint32_t perByte = 8 / bits;
      // The leftmost pixel is in the highest bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
      const uint32_t shift = 8 - bits * (uint32_t(x) % perByte + 1);
      const uint32_t index = (row[size_t(x) / perByte] >> shift) & ((1u << bits) - 1);
      // A pixel may point past a short palette; it reads as 0, which is black.
      return index < image.palette.size() ? image.palette[index] : 0;
    }
    case 16:
      return Packed(image, row[2 * size_t(x)] | (row[2 * size_t(x) + 1] << 8), keepFourthByte);
    case 24: {
      const size_t p = 3 * size_t(x);
      return row[p] | (row[p + 1] << 8) | (row[p + 2] << 16);
    }
    case 32: {
      uint32_t raw = 0;
      // memcpy allows any alignment. On a little-endian machine the result is 0xAARRGGBB, so
      // without bit fields no rearranging is needed.
      std::memcpy(&raw, &row[4 * size_t(x)], 4);
      if (image.compression == kDibBitFields) return Packed(image, raw, keepFourthByte);
      return keepFourthByte ? raw : raw & 0x00FFFFFF;
    }
    default:
      return 0;
  }
}

}  // namespace tarn
