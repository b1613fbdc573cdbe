#pragma once

// Custom mutators' second half: after libFuzzer has changed the bytes, the checksums of the
// containers are made right again, so that the inputs reach the decoders behind them instead of
// stopping at the first checksum test.

#include <cstddef>
#include <cstdint>

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t max_size);

namespace tarn::fuzz {

// libFuzzer's own mutation, then the container's checksums made right again: the body of a
// custom mutator.
inline size_t MutateAndRepair(uint8_t* data, size_t size, size_t max_size,
                              void (*repair)(uint8_t*, size_t)) {
  size = LLVMFuzzerMutate(data, size, max_size);
  repair(data, size);
  return size;
}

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

// Ogg pages carry a CRC-32 with polynomial 0x04C11DB7, not reflected, starting at 0, taken over
// the page with its checksum field zeroed; stored little-endian at offset 22.
inline uint32_t OggCrc(const uint8_t* data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; ++i) {
    crc ^= uint32_t(data[i]) << 24;
    for (int k = 0; k < 8; ++k) crc = (crc << 1) ^ (0x04C11DB7u & (0u - (crc >> 31)));
  }
  return crc;
}

// Every whole page found by its capture pattern gets the checksum of what it now holds.
inline void OggPageCrcsRepair(uint8_t* data, size_t size) {
  constexpr size_t kHeader = 27;
  for (size_t at = 0; at + kHeader <= size;) {
    if (data[at] != 'O' || data[at + 1] != 'g' || data[at + 2] != 'g' || data[at + 3] != 'S') {
      ++at;
      continue;
    }
    const size_t segments = data[at + 26];
    if (at + kHeader + segments > size) return;
    size_t length = kHeader + segments;
    for (size_t i = 0; i < segments; ++i) length += data[at + kHeader + i];
    if (length > size - at) return;
    for (int i = 0; i < 4; ++i) data[at + 22 + i] = 0;
    const uint32_t crc = OggCrc(data + at, length);
    for (int i = 0; i < 4; ++i) data[at + 22 + i] = uint8_t(crc >> (8 * i));
    at += length;
  }
}

}  // namespace tarn::fuzz
