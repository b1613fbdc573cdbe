/*
 * Sets up interpreter frames for tests and supplies two command handlers. The handlers take no kit
 * pointer, so their result and recordings sit in static members that a new kit resets; use one kit
 * at a time and set give after making it. Quit, load, restart and closing requests live in the
 * global environment and are cleared at both ends of a kit's life.
 */
#include "support/script_test_kit.h"

#include <span>

#include "script/script_compiler.h"
#include "shell/system_environment.h"

namespace tarn {

std::optional<ScriptValue> ScriptTestKit::give;
std::vector<std::vector<RecordedArgument>> ScriptTestKit::records;

namespace {

void RequestsClear() {
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.quit_request = 0;
  environment.load_request = 0;
  environment.restart_request = 0;
  environment.closing_request = 0;
}

}  // namespace

ScriptTestKit::ScriptTestKit() {
  give.reset();
  records.clear();
  RequestsClear();
}

ScriptTestKit::~ScriptTestKit() {
  RequestsClear();
}

ScriptFrame& ScriptTestKit::Push(const TnsBuilder& script, const std::string& name) {
  ScriptFrame* frame = ScriptFramePush(*context);
  frame->script = script.Script();
  frame->value_cells.resize(static_cast<size_t>(script.Script().value_cell_count));
  frame->script_name = name;
  return *frame;
}

std::unique_ptr<ScriptValue> ScriptTestKit::Give(ScriptContext&, ScriptArguments) {
  if (!give) return nullptr;
  // A copy, so give serves every later call until it is changed.
  return std::make_unique<ScriptValue>(*give);
}

std::unique_ptr<ScriptValue> ScriptTestKit::Record(ScriptContext&, ScriptArguments arguments) {
  std::vector<RecordedArgument> call;
  for (const ScriptArgument& argument : arguments) {
    std::optional<std::string> text;
    // No text stays nullopt, which keeps it distinct from an empty text.
    if (argument.TextGet() != nullptr) text = argument.TextGet();
    call.push_back({argument.Kind(), argument.HasInteger(), argument.IntegerGet(), text});
  }
  records.push_back(call);
  return nullptr;
}

ScriptValue IntegerValue(int32_t number) {
  ScriptValue value;
  value.kind = ScriptValueKind::Integer;
  value.number = number;
  return value;
}

ScriptValue TextValue(const std::string& text) {
  ScriptValue value;
  value.kind = ScriptValueKind::Text;
  value.text = text;
  return value;
}

// The bytes are viewed in place, with no copy or conversion.
bool ScriptCompileText(std::string_view cp932, CompiledScript& script) {
  return ScriptCompile(std::span(reinterpret_cast<const uint8_t*>(cp932.data()), cp932.size()),
                       script);
}

}  // namespace tarn
