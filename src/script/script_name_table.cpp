/*
 * Maps each name to the first token that bears it, using open addressing with linear probing.
 * One-byte names skip the hash and index an array directly. Find and Insert share one probe, which
 * needs a table that is not empty and has a free slot; growing before the probe in Insert provides
 * both.
 */
#include "script/script_name_table.h"

#include "script/script_compiler_tokens.h"

namespace tarn {

namespace {

constexpr size_t kFirstSize = 64;

}  // namespace

size_t ScriptNameTable::SlotFind(const CompiledScript& script, std::string_view name,
                                 uint32_t hash) const {
  // The size is a power of two (64, then doubled), so the mask wraps the probe: with 64 slots, 63
  // is followed by 0.
  const size_t mask = slots_.size() - 1;
  for (size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = slots_[at];
    if (slot.token == kFree) return at;
    if (slot.hash == hash && ScriptTokenNameIs(script, slot.token, name)) return at;
  }
}

std::optional<uint32_t> ScriptNameTable::Find(const CompiledScript& script,
                                              std::string_view name) const {
  if (name.size() == 1) {
    const uint32_t token = one_byte_[static_cast<uint8_t>(name[0])];
    if (token == kFree) return std::nullopt;
    return token;
  }
  if (slots_.empty()) return std::nullopt;
  const Slot& slot = slots_[SlotFind(script, name, ScriptNameHash(name))];
  if (slot.token == kFree) return std::nullopt;
  return slot.token;
}

void ScriptNameTable::Insert(const CompiledScript& script, uint32_t token, std::string_view name) {
  if (name.size() == 1) {
    uint32_t& kept = one_byte_[static_cast<uint8_t>(name[0])];
    if (kept == kFree) kept = token;
    return;
  }
  // At most 3/4 full: a probe compares hashes before names, so it ends soon enough.
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  const uint32_t hash = ScriptNameHash(name);
  Slot& slot = slots_[SlotFind(script, name, hash)];
  // An earlier token of the same name stays, which keeps the first one.
  if (slot.token != kFree) return;
  slot = {hash, token};
  ++count_;
}

void ScriptNameTable::Grow() {
  std::vector<Slot> old(slots_.empty() ? kFirstSize : slots_.size() * 2);
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  // Kept names are distinct, so the stored hash is enough to place them again.
  for (const Slot& slot : old) {
    if (slot.token == kFree) continue;
    size_t at = slot.hash & mask;
    while (slots_[at].token != kFree) at = (at + 1) & mask;
    slots_[at] = slot;
  }
}

}  // namespace tarn
