#pragma once

// Little-endian numbers written into and read from file images that tests build or damage.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarn {

// Appends to a byte vector or a std::string.
template <typename Bytes>
void AppendU16(Bytes& out, uint32_t value) {
  using Byte = typename Bytes::value_type;
  out.push_back(static_cast<Byte>(value & 0xFF));
  out.push_back(static_cast<Byte>((value >> 8) & 0xFF));
}

template <typename Bytes>
void AppendU32(Bytes& out, uint32_t value) {
  AppendU16(out, value & 0xFFFF);
  AppendU16(out, value >> 16);
}

// Writes at an offset, growing the image when it is shorter.
inline void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  if (out.size() < at + 2) out.resize(at + 2);
  out[at] = static_cast<uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  if (out.size() < at + 4) out.resize(at + 4);
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace tarn
