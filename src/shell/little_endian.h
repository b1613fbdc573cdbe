#pragma once

// Little-endian numbers inside a file image. The caller has checked that the bytes lie inside;
// formats that read at untrusted offsets use a bounds-checked reader.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarn {

inline uint16_t LittleEndianU16(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

inline uint32_t LittleEndianU32(std::span<const uint8_t> bytes, size_t at) {
  return uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 | uint32_t{bytes[at + 2]} << 16 |
         uint32_t{bytes[at + 3]} << 24;
}

}  // namespace tarn
