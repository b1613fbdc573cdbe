#pragma once

// A command's result and the content of a value cell.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tarn {

// An owned Shift-JIS text, or none (a variable that was never set).
using ScriptText = std::optional<std::string>;

enum class ScriptValueKind : uint32_t { None = 0, Integer = 1, Text = 2 };

// Constructed zeroed; destruction frees the text.
struct ScriptValue {
  ScriptValueKind kind = ScriptValueKind::None;
  int32_t number = 0;
  ScriptText text;
};

void ScriptValueClear(ScriptValue& value);

// Results as handlers return them; the executor stores and frees them.
std::unique_ptr<ScriptValue> ScriptValueInteger(int32_t number);
// A null text gives an empty text.
std::unique_ptr<ScriptValue> ScriptValueText(const char* text);

}  // namespace tarn
