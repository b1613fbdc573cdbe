#pragma once

// Custom mutators' second half: after libFuzzer has changed the bytes, the checksums of the
// container are made right again, so that the inputs reach the decoder behind them instead of
// stopping at the first checksum test.

#include <cstddef>
#include <cstdint>

namespace tarn::fuzz {

inline uint32_t BigEndianU32(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline void BigEndianPut(uint8_t* p, uint32_t value) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(value >> (24 - 8 * i));
}

// PNG chunks carry zlib's CRC-32 (reflected, polynomial 0xEDB88320) of their type and data.
inline uint32_t PngCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// Every whole chunk after the signature gets the checksum of what it now holds.
inline void PngChunkCrcsRepair(uint8_t* data, size_t size) {
  size_t at = 8;
  while (at + 12 <= size) {
    const uint64_t length = BigEndianU32(data + at);
    if (length > size - at - 12) return;
    BigEndianPut(data + at + 8 + length, PngCrc(data + at + 4, size_t(length) + 4));
    at += 12 + size_t(length);
  }
}

}  // namespace tarn::fuzz
