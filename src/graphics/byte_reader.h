#pragma once

// Little-endian reads from a file image held in memory. Every read checks in 64 bits that it stays
// inside the data and yields nothing when it would not.

#include <cstdint>
#include <optional>
#include <span>

#include "shell/little_endian.h"

namespace tarn {

class ByteReader {
 public:
  explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

  uint64_t size() const { return data_.size(); }
  bool Holds(uint64_t offset, uint64_t count) const {
    return offset <= data_.size() && count <= data_.size() - offset;
  }
  std::optional<std::span<const uint8_t>> Bytes(uint64_t offset, uint64_t count) const {
    if (!Holds(offset, count)) return std::nullopt;
    return data_.subspan(static_cast<size_t>(offset), static_cast<size_t>(count));
  }
  std::optional<uint8_t> U8(uint64_t offset) const {
    if (!Holds(offset, 1)) return std::nullopt;
    return data_[offset];
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    if (!Holds(offset, 2)) return std::nullopt;
    return LittleEndianU16(data_, static_cast<size_t>(offset));
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    if (!Holds(offset, 4)) return std::nullopt;
    return LittleEndianU32(data_, static_cast<size_t>(offset));
  }
  std::optional<int32_t> I32(uint64_t offset) const {
    const auto v = U32(offset);
    if (!v) return std::nullopt;
    return static_cast<int32_t>(*v);
  }

 private:
  std::span<const uint8_t> data_;
};

}  // namespace tarn
