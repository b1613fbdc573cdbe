#include "script/script_name_table.h"

#include <cstring>

#include "script/script_compiler_tokens.h"

namespace tarn {

namespace {

constexpr size_t kFirstSize = 64;

}  // namespace

// Eight bytes a step and the last one to eight bytes in at most two loads, which together
// hold every byte of the name once its length is mixed in: names are short, and a byte loop
// costs a multiply per byte. No stored data depends on the values.
uint32_t ScriptNameHash(std::string_view name) {
  constexpr uint64_t kMultiplier = 0xFF51AFD7ED558CCDull;
  const char* at = name.data();
  size_t size = name.size();
  uint64_t hash = 0x9E3779B97F4A7C15ull ^ size;
  auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 32;
  };
  auto load32 = [](const char* from) {
    uint32_t word;
    std::memcpy(&word, from, sizeof word);
    return uint64_t{word};
  };
  for (; size > 8; at += 8, size -= 8) {
    uint64_t word;
    std::memcpy(&word, at, sizeof word);
    mix(word);
  }
  if (size >= 4) {
    mix(load32(at) << 32 | load32(at + size - 4));
  } else if (size > 0) {
    const auto byte = [at](size_t i) { return uint64_t{static_cast<uint8_t>(at[i])}; };
    mix(byte(0) << 16 | byte(size / 2) << 8 | byte(size - 1));
  }
  return static_cast<uint32_t>(hash);
}

size_t ScriptNameTable::SlotFind(const CompiledScript& script, std::string_view name,
                                 uint32_t hash) const {
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.token == kFree) return at;
    if (slot.hash == hash && ScriptTokenNameIs(script, slot.token, name)) return at;
  }
}

std::optional<uint32_t> ScriptNameTable::Find(const CompiledScript& script,
                                              std::string_view name) const {
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[SlotFind(script, name, ScriptNameHash(name))];
  if (slot.token == kFree) return std::nullopt;
  return slot.token;
}

void ScriptNameTable::Insert(const CompiledScript& script, uint32_t token, std::string_view name) {
  // At most 3/4 full: a probe compares hashes before names, so it ends soon enough.
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  const uint32_t hash = ScriptNameHash(name);
  Slot& slot = slots_[SlotFind(script, name, hash)];
  if (slot.token != kFree) return;
  slot = {hash, token};
  ++count_;
}

void ScriptNameTable::Grow() {
  std::vector<Slot> old(slots_.empty() ? kFirstSize : slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const Slot& slot : old) {
    if (slot.token == kFree) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].token != kFree) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace tarn
