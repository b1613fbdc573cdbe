#pragma once

// Device-independent bitmaps: the information header, its bit-field masks and colour table,
// and the pixels of its rows. BMP files hold one after their file header; the images of icon
// and cursor files are one with an AND mask after its rows.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "shell/byte_reader.h"

namespace tarn {

inline constexpr uint32_t kDibCoreHeaderSize = 12;
inline constexpr uint32_t kDibInfoHeaderSize = 40;
inline constexpr uint32_t kDibRgb = 0;
inline constexpr uint32_t kDibRle8 = 1;
inline constexpr uint32_t kDibRle4 = 2;
inline constexpr uint32_t kDibBitFields = 3;

struct DibImage {
  uint32_t headerSize = 0;
  int32_t width = 0;
  // The stored height's size; negative stored heights are top-down rows.
  int32_t height = 0;
  bool topDown = false;
  uint32_t bitCount = 0;
  uint32_t compression = kDibRgb;
  uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, fourth byte
  std::vector<uint32_t> palette;     // 0x00RRGGBB
  // Where the colour table ends: the rows follow there unless a file header says otherwise.
  uint64_t tableEnd = 0;
};

// The header that begins at `offset`, with its masks and colour table; nullopt when a part of
// it lies outside the data or the header size is none of the known ones.
std::optional<DibImage> DibHeaderRead(const ByteReader& data, uint64_t offset);

// Bytes from one stored row to the next, and the bytes a row's pixels use.
uint64_t DibRowStride(const DibImage& image);
uint64_t DibRowBytes(const DibImage& image);

// Pixel x of an uncompressed row as 0x00RRGGBB; with `keepFourthByte` the fourth byte of a
// 32-bit pixel is kept in the top byte. The row holds DibRowBytes bytes.
uint32_t DibPixel(const DibImage& image, std::span<const uint8_t> row, int32_t x,
                  bool keepFourthByte);

}  // namespace tarn
