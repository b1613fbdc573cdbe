#pragma once

// The compiler's finders by name: the first token of each name. The names stay in the pool, so
// the table holds token indexes only and a look-up by a view of the text makes no string.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "script/compiled_script.h"

namespace tarn {

// The hash of a name that the compiler's tables use.
uint32_t ScriptNameHash(std::string_view name);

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
};

}  // namespace tarn
