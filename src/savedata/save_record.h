#pragma once

// A fixed-size record of a save file as bytes with named field offsets: read from the file by
// copying at most its stored size into a zeroed one, never by casting the file's bytes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

#include "shell/byte_reader.h"

namespace tarn {

template <size_t N>
struct SaveRecord {
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  uint8_t U8(size_t at) const { return bytes[at]; }
  uint32_t U32(size_t at) const { return LittleEndianU32(bytes, at); }
  int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
  double F64(size_t at) const {
    const uint64_t bits = uint64_t(U32(at)) | uint64_t(U32(at + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }
  void PutU8(size_t at, uint8_t value) { bytes[at] = value; }
  void Put(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }
  void PutI32(size_t at, int32_t value) { Put(at, static_cast<uint32_t>(value)); }
  void PutF64(size_t at, double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Put(at, static_cast<uint32_t>(bits));
    Put(at + 4, static_cast<uint32_t>(bits >> 32));
  }
  // The first min(stored size, N) bytes of the stored record; the rest stays 0.
  void Load(std::span<const uint8_t> stored) {
    bytes.fill(0);
    std::memcpy(bytes.data(), stored.data(), stored.size() < N ? stored.size() : N);
  }
};

}  // namespace tarn
