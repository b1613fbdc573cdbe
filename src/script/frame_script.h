#pragma once

// A frame's compiled script. The frames of a kept script share it, and a frame that writes a
// part (a named integer or literal taking a value writes the pool, a value cell's token taking
// its value's kind writes the tokens) first gets its own copy of that part: no frame sees
// another's writes, and a call into a long scenario costs no copy. The code is never written.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "script/compiled_script.h"

namespace tarn {

class FrameScript {
 public:
  FrameScript() = default;
  // A script of the frame's own (a saved game's, one built by hand).
  FrameScript(CompiledScript script);  // NOLINT(google-explicit-constructor): a plain value
  // A kept script, shared until written.
  explicit FrameScript(std::shared_ptr<const CompiledScript> shared);

  const std::vector<uint32_t>& Code() const { return Base().code; }
  const std::vector<ScriptToken>& Tokens() const { return tokens_ ? *tokens_ : Base().tokens; }
  const std::vector<uint8_t>& Pool() const { return pool_ ? *pool_ : Base().pool; }
  int32_t ValueCellCount() const { return Base().value_cell_count; }

  // Null outside the tokens.
  ScriptToken* TokenWrite(uint32_t index);
  // Whether the four bytes of an i32 at the pool offset lie inside the pool (any alignment).
  bool PoolIntegerInside(uint32_t offset) const;
  // False outside the pool.
  bool PoolIntegerGet(uint32_t offset, int32_t& number) const;
  void PoolIntegerSet(uint32_t offset, int32_t number);

 private:
  // What a frame without a script reads.
  static const CompiledScript kNone;

  const CompiledScript& Base() const { return shared_ != nullptr ? *shared_ : kNone; }

  std::shared_ptr<const CompiledScript> shared_;
  // The frame's own parts, once written.
  std::optional<std::vector<ScriptToken>> tokens_;
  std::optional<std::vector<uint8_t>> pool_;
};

}  // namespace tarn
