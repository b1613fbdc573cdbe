#pragma once

// The fuzzer's bytes read as a stream of values; past the end every value reads as zero, so a
// short input still drives a whole run.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tarn::fuzz {

struct Input {
  const uint8_t* data;
  size_t size;
  template <typename T>
  T Take() {
    T value{};
    const size_t n = size < sizeof value ? size : sizeof value;
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
  }
};

}  // namespace tarn::fuzz
