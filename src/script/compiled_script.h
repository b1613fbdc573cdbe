#pragma once

// The compiled form of one script: what the compiler produces and a ".tns" file holds.
//
// An instruction is [Command token index][argument count n][n argument token indexes]; the next
// one follows at position + n + 2. An instruction that begins with any other token is one word.
// The pool holds names, texts and i32 values; an i32 there may sit at any byte offset.

#include <cstdint>
#include <cstring>
#include <span>

#include "script/script_list.h"
#include "script/script_token.h"

namespace tarn {

struct CompiledScript {
  ScriptList<uint32_t> code;
  ScriptList<ScriptToken> tokens;
  ScriptList<uint8_t> pool;
  int32_t value_cell_count = 0;
};

// A NUL-terminated text that starts at the pool offset and ends inside the pool, else null.
inline const char* ScriptPoolTextAt(std::span<const uint8_t> pool, uint32_t offset) {
  if (offset >= pool.size()) return nullptr;
  const void* end = std::memchr(pool.data() + offset, 0, pool.size() - offset);
  return end != nullptr ? reinterpret_cast<const char*>(pool.data() + offset) : nullptr;
}

}  // namespace tarn
