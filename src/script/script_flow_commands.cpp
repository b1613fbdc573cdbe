#include "script/script_flow_commands.h"

#include <string>
#include <string_view>

#include "platform/message_box.h"
#include "script/script_context.h"
#include "script/script_file.h"
#include "script/script_frame.h"

namespace tarn {

namespace {

constexpr std::string_view kLabelErrorCaption = "Label Error";

void LabelErrorShow(const std::string& text) {
  MessageBoxShow(kLabelErrorCaption, text, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

// `verb` is "Call" or "Jump"; the file line appears only when the command named a file.
void LabelNotFoundShow(std::string_view verb, const std::string& caller_name,
                       const std::string* file, const std::string& label) {
  const std::string command = "Script" + std::string(verb);
  std::string text =
      command + " Label Not Found\n\nCommand[" + command + "]\nScripte[" + caller_name + "]\n\n";
  if (file != nullptr) text += std::string(verb) + "File[" + *file + "]\n";
  LabelErrorShow(text + std::string(verb) + "Label[" + label + "]");
}

void ParameterErrorShow(const ScriptFrame& frame) {
  LabelErrorShow("ScriptJump Parameter Error\n\nCommand[ScriptJump]\nScripte[" + frame.script_name +
                 "]\n\nParameter is NotLabelType and NotStringType");
}

// Any text but a value cell's names a script file.
bool IsFileNameKind(ScriptTokenKind kind) {
  return ScriptTokenKindIsText(kind) && kind != ScriptTokenKind::ValueCellString;
}

std::string TextOf(const ScriptArgument& argument) {
  return argument.TextGet() != nullptr ? argument.TextGet() : "";
}

// The name of the token that operand i of the running instruction names.
std::string OperandNameGet(const ScriptFrame& frame, int operand) {
  const ScriptToken* token = frame.CodeTokenAt(int64_t{frame.pc} + 2 + operand);
  const char* name = token != nullptr ? frame.TokenNameGet(*token) : nullptr;
  return name != nullptr ? name : "";
}

// A label is found by name in a freshly loaded frame: the first Word of that name. Without it
// the frame ends at once.
// The label's first Word token, from the index the loader built or by a scan; -1 for none.
int32_t LabelTokenFind(const ScriptFrame& frame, const std::string& label) {
  if (frame.label_index != nullptr) {
    const auto found = frame.label_index->find(label);
    return found != frame.label_index->end() ? found->second : -1;
  }
  for (int32_t i = 0; i < frame.TokenCount(); ++i) {
    const ScriptToken* token = frame.TokenAt(static_cast<uint32_t>(i));
    if (token->kind == ScriptTokenKind::Word && frame.TokenNameIs(*token, label)) return i;
  }
  return -1;
}

bool LabelEnter(ScriptFrame& frame, const std::string& label) {
  const int32_t index = LabelTokenFind(frame, label);
  const ScriptToken* token = index >= 0 ? frame.TokenAt(static_cast<uint32_t>(index)) : nullptr;
  int32_t slot = -1;
  if (token != nullptr && frame.PoolIntegerGet(token->value, slot) && slot >= 0) {
    frame.pc = slot;
    frame.next_pc = slot;
    return true;
  }
  frame.pc = frame.CodeCount();
  frame.next_pc = frame.CodeCount();
  return false;
}

ScriptFrame& FrameLoad(ScriptContext& context, const std::string& script_name) {
  ScriptFrame& frame = *ScriptFramePush(context);
  ScriptFileLoad(frame, script_name);
  return frame;
}

}  // namespace

void ScriptBlockSkip(ScriptFrame& frame) {
  int32_t end = 0;
  if (frame.BlockEndGet(frame.next_pc, end)) frame.next_pc = end;
}

std::unique_ptr<ScriptValue> CommandIf(ScriptContext& context, ScriptArguments arguments) {
  ScriptFrame* frame = context.current_frame;
  if (frame == nullptr || arguments.empty()) return nullptr;
  const ScriptArgument& condition = arguments[0];
  // A text reads as true when it has a character; nothing reads as 0.
  bool holds = condition.HasInteger() ? condition.IntegerGet() != 0
                                      : condition.HasText() && condition.TextGet()[0] != '\0';
  if (!holds) ScriptBlockSkip(*frame);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCase(ScriptContext& context, ScriptArguments) {
  if (context.current_frame != nullptr) ScriptBlockSkip(*context.current_frame);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandScriptCall(ScriptContext& context, ScriptArguments arguments) {
  ScriptFrame* caller = context.current_frame;
  if (caller == nullptr) return nullptr;
  const std::string caller_name = caller->script_name;
  if (arguments.size() == 1) {
    ScriptTokenKind kind = arguments[0].Kind();
    if (kind == ScriptTokenKind::Word) {
      const std::string label = TextOf(arguments[0]);
      // The label runs in a second, independent copy of this script.
      if (!LabelEnter(FrameLoad(context, caller_name), label)) {
        LabelNotFoundShow("Call", caller_name, nullptr, label);
      }
    } else if (IsFileNameKind(kind)) {
      FrameLoad(context, TextOf(arguments[0]));
    } else {
      ParameterErrorShow(*caller);
    }
  } else if (arguments.size() == 2) {
    const std::string file = TextOf(arguments[0]);
    const std::string label = OperandNameGet(*caller, 1);
    if (!LabelEnter(FrameLoad(context, file), label)) {
      LabelNotFoundShow("Call", caller_name, &file, label);
    }
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandScriptJump(ScriptContext& context, ScriptArguments arguments) {
  ScriptFrame* caller = context.current_frame;
  if (caller == nullptr) return nullptr;
  const std::string caller_name = caller->script_name;
  if (arguments.size() == 1) {
    ScriptTokenKind kind = arguments[0].Kind();
    if (kind == ScriptTokenKind::Word) {
      const ScriptToken* label = caller->CodeTokenAt(int64_t{caller->pc} + 2);
      int32_t slot = -1;
      if (label != nullptr && caller->PoolIntegerGet(label->value, slot) && slot >= 0) {
        caller->next_pc = slot;
      } else {
        LabelNotFoundShow("Jump", caller_name, nullptr, TextOf(arguments[0]));
      }
    } else if (IsFileNameKind(kind)) {
      FrameLoad(context, TextOf(arguments[0]));
      // The caller ends and the run loop removes it beneath the new frame.
      caller->next_pc = caller->CodeCount();
    } else {
      ParameterErrorShow(*caller);
    }
  } else if (arguments.size() == 2) {
    const std::string file = TextOf(arguments[0]);
    const std::string label = OperandNameGet(*caller, 1);
    if (LabelEnter(FrameLoad(context, file), label)) {
      caller->next_pc = caller->CodeCount();
    } else {
      LabelNotFoundShow("Jump", caller_name, &file, label);
    }
  }
  return nullptr;
}

}  // namespace tarn
