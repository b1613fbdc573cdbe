/*
 * Builds and empties tagged values: each factory allocates a fresh one, sets the kind together
 * with its matching field and hands ownership to the caller.
 */
#include "script/script_value.h"

namespace tarn {

void ScriptValueClear(ScriptValue& value) {
  value.kind = ScriptValueKind::None;
  value.number = 0;
  value.text.reset();
}

std::unique_ptr<ScriptValue> ScriptValueInteger(int32_t number) {
  auto value = std::make_unique<ScriptValue>();
  value->kind = ScriptValueKind::Integer;
  value->number = number;
  return value;
}

std::unique_ptr<ScriptValue> ScriptValueText(const char* text) {
  auto value = std::make_unique<ScriptValue>();
  value->kind = ScriptValueKind::Text;
  value->text.emplace(text != nullptr ? text : "");
  return value;
}

}  // namespace tarn
