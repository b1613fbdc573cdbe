#pragma once

// Save-type files are built in memory: sections are appended, headers and records are patched
// in place once their offsets are known, and the whole image is written in one atomic step.

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

#include "shell/byte_reader.h"

namespace tarn {

class SaveFileBuilder {
 public:
  uint64_t Position() const { return bytes_.size(); }
  // Offsets in the file are 32 bits; a position past them cannot be referred to.
  uint32_t Offset() const { return static_cast<uint32_t>(bytes_.size()); }
  bool FitsOffsets() const { return bytes_.size() <= UINT32_MAX; }

  void U8(uint8_t value) { bytes_.push_back(value); }
  void U32(uint32_t value) { LittleEndianAppendU32(bytes_, value); }
  void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
  void F64(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    U32(static_cast<uint32_t>(bits));
    U32(static_cast<uint32_t>(bits >> 32));
  }
  void Bytes(std::span<const uint8_t> data) {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  }
  void Zeros(size_t count) { bytes_.resize(bytes_.size() + count, 0); }
  // The text up to its first NUL, then `nuls` NUL bytes; answers the bytes written.
  uint32_t Text(std::string_view text, uint32_t nuls = 1) {
    text = text.substr(0, text.find('\0'));
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    Zeros(nuls);
    return static_cast<uint32_t>(text.size() + nuls);
  }

  void PutU32(uint64_t at, uint32_t value) {
    LittleEndianPutU32(bytes_, static_cast<size_t>(at), value);
  }
  void PutBytes(uint64_t at, std::span<const uint8_t> data) {
    std::memcpy(bytes_.data() + at, data.data(), data.size());
  }

  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace tarn
