#pragma once

// A frame's compiled script. The frames of a kept script share it, and what a frame writes (a
// named integer or literal taking a value, a value cell's token taking its value's kind) is
// kept beside it as the frame's own: no frame sees another's writes, and neither a call into a
// long scenario nor its first writes cost a copy. The code is never written.

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "script/compiled_script.h"

namespace tarn {

// Whether every integer cell a frame may write (a named integer's or literal's) lies apart from
// the texts (tokens' names, string values) and from the other integers a frame reads (words'
// slots, also of any token named "{", elements' indexes): writes kept beside the pool then read
// back as if written into it. Only a broken file has them overlap.
bool ScriptCellsApart(const CompiledScript& script);

class FrameScript {
 public:
  FrameScript() = default;
  // A script of the frame's own (a saved game's, one built by hand).
  FrameScript(CompiledScript script);  // NOLINT(google-explicit-constructor): a plain value
  // A kept script, its command rows kept (ScriptCommandRowsKeep) when its cells lie apart.
  FrameScript(std::shared_ptr<const CompiledScript> shared, bool cells_apart);

  const ScriptList<uint32_t>& Code() const { return Base().code; }
  size_t TokenCount() const { return Base().tokens.size(); }
  int32_t ValueCellCount() const { return Base().value_cell_count; }

  // Null outside the tokens.
  const ScriptToken* TokenAt(uint32_t index) const;
  ScriptToken* TokenWrite(uint32_t index);
  // A NUL-terminated text that starts at the pool offset and ends inside the pool, else null.
  const char* PoolTextAt(uint32_t offset) const;
  // Whether the four bytes of an i32 at the pool offset lie inside the pool (any alignment).
  bool PoolIntegerInside(uint32_t offset) const;
  // False outside the pool.
  bool PoolIntegerGet(uint32_t offset, int32_t& number) const;
  void PoolIntegerSet(uint32_t offset, int32_t number);
  // The pool as the frame sees it.
  std::vector<uint8_t> PoolBytes() const;

 private:
  // What a frame without a script reads.
  static const CompiledScript kNone;

  const CompiledScript& Base() const { return shared_ != nullptr ? *shared_ : kNone; }
  const ScriptList<uint8_t>& Pool() const { return pool_ ? *pool_ : Base().pool; }

  std::shared_ptr<const CompiledScript> shared_;
  bool cells_apart_ = false;
  // Written tokens by index (they stay where they are while others are written). Mostly value
  // cells' tokens: a read of any other looks here only once one of those has been written.
  std::unordered_map<uint32_t, ScriptToken> tokens_;
  bool tokens_only_cells_ = true;
  // Written integer cells by pool offset, while the cells lie apart; else the frame's own pool.
  std::unordered_map<uint32_t, int32_t> cells_;
  std::optional<ScriptList<uint8_t>> pool_;
};

}  // namespace tarn
