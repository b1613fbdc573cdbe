#pragma once

// A frame's value cells. A long script has many, and a frame touches few of them: a cell is
// made when it is first used, so that a call costs nothing per cell of the script.

#include <cstdint>
#include <unordered_map>

#include "script/script_value.h"

namespace tarn {

class ScriptValueCells {
 public:
  // `count` cells, all holding nothing; cells past the count are dropped.
  void resize(size_t count);
  size_t size() const { return count_; }
  // Null outside the cells. The cell stays where it is while others are made.
  ScriptValue* At(uint32_t index);
  // An untouched cell (or one outside) holds nothing.
  const ScriptValue& Get(uint32_t index) const;
  void clear();

 private:
  size_t count_ = 0;
  std::unordered_map<uint32_t, ScriptValue> cells_;
};

}  // namespace tarn
