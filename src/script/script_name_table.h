#pragma once

// The compiler's finders by name: the first token of each name. The names stay in the pool, so
// the table holds token indexes only and a look-up by a view of the text makes no string.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "script/compiled_script.h"

namespace tarn {

namespace script_name_detail {

// The bytes from `at` as one little-endian word, count at most 8; memcpy when run, a byte loop
// when the hash is worked out at compile time.
constexpr uint64_t BytesLoad(const char* at, size_t count) {
  if (std::is_constant_evaluated()) {
    uint64_t word = 0;
    for (size_t i = 0; i < count; ++i) word |= uint64_t{static_cast<uint8_t>(at[i])} << (8 * i);
    return word;
  }
  uint64_t word = 0;
  std::memcpy(&word, at, count);
  return word;
}

}  // namespace script_name_detail

// The hash of a name that the compiler's tables use. Eight bytes a step and the last one to
// eight bytes in at most two loads, which together hold every byte of the name once its length
// is mixed in: names are short, and a byte loop costs a multiply per byte. No stored data
// depends on the values.
constexpr uint32_t ScriptNameHash(std::string_view name) {
  using script_name_detail::BytesLoad;
  constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
  const char* at = name.data();
  size_t size = name.size();
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  for (; size > 8; at += 8, size -= 8) mix(BytesLoad(at, 8));
  if (size >= 4) {
    mix(BytesLoad(at, 4) << 32 | BytesLoad(at + size - 4, 4));
  } else if (size > 0) {
    const auto byte = [at](size_t i) { return uint64_t{static_cast<uint8_t>(at[i])}; };
    mix(byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
  }
  return static_cast<uint32_t>(hash);
}

// Whether two names of `size` bytes each are equal, compared in the loads of the hash: a
// look-up compares short names, for which a call to memcmp costs more than the compare.
constexpr bool ScriptNamesEqual(const char* a, const char* b, size_t size) {
  using script_name_detail::BytesLoad;
  for (; size > 8; a += 8, b += 8, size -= 8) {
    if (BytesLoad(a, 8) != BytesLoad(b, 8)) return false;
  }
  if (size >= 4) {
    return BytesLoad(a, 4) == BytesLoad(b, 4) &&
           BytesLoad(a + size - 4, 4) == BytesLoad(b + size - 4, 4);
  }
  for (size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

class ScriptNameTable {
 public:
  // The token kept under the name.
  std::optional<uint32_t> Find(const CompiledScript& script, std::string_view name) const;
  // Keeps the token unless its name has one; `name` is the token's name, already in the pool.
  void Insert(const CompiledScript& script, uint32_t token, std::string_view name);

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t token = kFree;
  };
  static constexpr uint32_t kFree = UINT32_MAX;

  // The slot of the name, or the free slot where it would go.
  size_t SlotFind(const CompiledScript& script, std::string_view name, uint32_t hash) const;
  void Grow();

  std::vector<Slot> slots_;
  size_t count_ = 0;
  // One-byte names (every brace is a Word token of its own) by their byte: no hash, no probe.
  std::array<uint32_t, 256> one_byte_ = [] {
    std::array<uint32_t, 256> free;
    free.fill(kFree);
    return free;
  }();
};

}  // namespace tarn
