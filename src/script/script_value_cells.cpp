/*
 * Keeps the cells sparse: At alone inserts into the map, within the count, while Get answers for
 * an untouched cell from one shared empty value.
 */
#include "script/script_value_cells.h"

namespace tarn {

void ScriptValueCells::resize(size_t count) {
  std::erase_if(cells_, [count](const auto& cell) { return cell.first >= count; });
  count_ = count;
}

ScriptValue* ScriptValueCells::At(uint32_t index) {
  return index < count_ ? &cells_[index] : nullptr;
}

const ScriptValue& ScriptValueCells::Get(uint32_t index) const {
  static const ScriptValue kNothing;
  const auto found = cells_.find(index);
  return found != cells_.end() ? found->second : kNothing;
}

void ScriptValueCells::clear() {
  cells_.clear();
  count_ = 0;
}

}  // namespace tarn
