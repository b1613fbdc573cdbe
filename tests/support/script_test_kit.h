#pragma once

// A headless interpreter for tests: a context, frames filled from a TnsBuilder, and stand-in
// handlers that give a chosen result or record the arguments they receive.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/command_table.h"
#include "script/script_context.h"
#include "support/tns_builder.h"

namespace tarn {

// What one argument held when a recording handler ran.
struct RecordedArgument {
  ScriptTokenKind kind;
  bool has_integer;
  int32_t integer;
  std::optional<std::string> text;
};

struct ScriptTestKit {
  ScriptTestKit();
  ~ScriptTestKit();

  // Pushes a frame running the script.
  ScriptFrame& Push(const TnsBuilder& script, const std::string& name = "test.tns");

  std::unique_ptr<ScriptContext> context = std::make_unique<ScriptContext>();

  // The result the giving handler returns next; nullopt: none.
  static std::optional<ScriptValue> give;
  // One entry per call of the recording handler.
  static std::vector<std::vector<RecordedArgument>> records;

  static std::unique_ptr<ScriptValue> Give(ScriptContext& context, ScriptArguments arguments);
  static std::unique_ptr<ScriptValue> Record(ScriptContext& context, ScriptArguments arguments);
};

ScriptValue IntegerValue(int32_t number);
// Compiles script text held as CP932 bytes in a string.
bool ScriptCompileText(std::string_view cp932, CompiledScript& script);
ScriptValue TextValue(const std::string& text);

}  // namespace tarn
