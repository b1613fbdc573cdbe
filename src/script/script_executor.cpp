#include "script/script_executor.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include "platform/message_box.h"
#include "script/command_table.h"
#include "script/script_context.h"
#include "script/script_hooks.h"
#include "script/script_input.h"
#include "script/script_operand.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

using ArgumentArray = std::array<ScriptArgument, kScriptArgumentMax>;

constexpr std::string_view kElseWord = "else";

// Fresh input cancels the reading modes: a decide key or left click those whose cancel flag
// is set (the click wait consumes it later), a window-erase key or right click all of them.
void ReadingModesCancel(SystemEnvironment& environment) {
  if (ScriptInputDecideOrLeftNew()) {
    if (environment.cancel_on_click_auto == 1) environment.auto_mode = 0;
    if (environment.cancel_on_click_read_skip == 1) environment.read_skip_mode = 0;
    if (environment.cancel_on_click_skip == 1) environment.skip_mode = 0;
  }
  if (ScriptInputEraseOrRightTake()) {
    environment.auto_mode = 0;
    environment.read_skip_mode = 0;
    environment.skip_mode = 0;
  }
}

bool WaitSkipEnds(ScriptContext& context, ScriptFrame& frame) {
  if (!WaitSkipCheck(context) || frame.wait_skip_policy != 2) return false;
  frame.pc = frame.CodeCount();
  return true;
}

void ReadMarkTake(ScriptContext& context, ScriptFrame& frame) {
  context.read_mark = 0;
  if (frame.read_marks != nullptr && frame.pc >= 0 && frame.pc < frame.CodeCount()) {
    // The UI thread may be writing "Already.dat" from the same bytes (at the end, also while a
    // game thread that did not stop in time still runs).
    std::atomic_ref<uint8_t> mark(frame.read_marks[frame.pc]);
    context.read_mark = mark.load(std::memory_order_relaxed);
    mark.store(1, std::memory_order_relaxed);
  }
}

// A position past the code is the end of the code; an instruction never sends pc outside it.
int32_t CodeClamp(const ScriptFrame& frame, int64_t position) {
  return static_cast<int32_t>(std::clamp<int64_t>(position, 0, frame.CodeCount()));
}

// A Command token keeps its row, once found, as row + 1 in `extra`.
bool CommandRowKept(const ScriptToken& token) {
  return token.extra > 0 && token.extra <= static_cast<uint32_t>(kCommandCount);
}

int32_t CommandRowOfName(const char* name) {
  return name != nullptr ? CommandTableFind(name) : kCommandCount;
}

int32_t CommandRowFind(ScriptFrame& frame, uint32_t token_index, const ScriptToken& token) {
  if (CommandRowKept(token)) return static_cast<int32_t>(token.extra - 1);
  const int32_t row = CommandRowOfName(frame.TokenNameGet(token));
  if (row != kCommandCount) frame.script.TokenWrite(token_index)->extra = uint32_t(row) + 1;
  return row;
}

bool TextOutputRow(int32_t row) {
  static const int32_t rows[] = {CommandTableFind("StrOut"), CommandTableFind("StrOutNW"),
                                 CommandTableFind("StrOutNWC")};
  return std::find(std::begin(rows), std::end(rows), row) != std::end(rows);
}

// Whether the text still has a character at the output position; a position outside the
// text counts as its end.
bool TextHasCharAt(const ScriptArgument& argument, int32_t position) {
  const char* text = argument.TextGet();
  return text != nullptr && position >= 0 && static_cast<size_t>(position) < std::strlen(text);
}

// The text-output commands run again until every string is out; the handler moves the
// output positions on.
void TextOutputRepeat(ScriptFrame& frame, std::span<const ScriptArgument> arguments) {
  const size_t n = arguments.size();
  bool again = false;
  if (n == 1) {
    again = TextHasCharAt(arguments[0], frame.output_positions[0]);
  } else {
    const size_t pairs = std::min<size_t>(n / 2, kScriptOutputPositionCount);
    for (size_t i = 0; i < pairs; ++i) {
      if (TextHasCharAt(arguments[2 * i + 1], frame.output_positions[i])) again = true;
    }
  }
  if (again) {
    frame.next_pc = frame.pc;
  } else {
    frame.output_positions.fill(0);
  }
}

void ParameterOverflowShow(uint32_t count) {
  const std::string text =
      "ParameterCount \n\n [" + std::to_string(static_cast<int32_t>(count)) + "]";
  MessageBoxShow("Parameter Area OverFlow", text, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

void CommandRun(ScriptContext& context, ScriptFrame& frame, uint32_t token_index,
                const ScriptToken& token, ArgumentArray& arguments) {
  const int32_t pc = frame.pc;
  int32_t row = CommandRowFind(frame, token_index, token);
  uint32_t count = 0;
  frame.CodeWordAt(int64_t{pc} + 1, count);
  if (count > kScriptArgumentMax) {
    ParameterOverflowShow(count);
    frame.next_pc = CodeClamp(frame, int64_t{pc} + count + 2);
    return;
  }
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    arguments[i] = frame.CodeWordAt(int64_t{pc} + 2 + i, word)
                       ? ScriptArgumentResolve(context, frame, word)
                       : ScriptArgument::Null(ScriptTokenKind::Command);
  }
  const std::span<const CommandEntry> table = CommandTable();
  if (context.interrupt_block_running == 1 && table[row].flag != CommandFlag::RunsInInterrupt) {
    row = kCommandCount;
  }
  frame.next_pc = CodeClamp(frame, int64_t{pc} + count + 2);

  const CommandEntry& entry = table[row];
  // A bare "=" with no operands is how a nested command's result stays pending for its cell.
  if (entry.name[0] == '\0' || (entry.name[0] == '=' && count == 0)) return;
  const std::span<const ScriptArgument> given(arguments.data(), count);
  const std::unique_ptr<ScriptValue> result = CommandHandlerGet(row)(context, given);
  if (TextOutputRow(row)) TextOutputRepeat(frame, given);
  if (frame.pending != 0) {
    if (result != nullptr) ScriptAssignmentStore(context, frame, frame.pending_target, *result);
    frame.pending = 0;
  }
}

// Every integer and every cell may take a result; of the texts only the variables.
bool Assignable(ScriptTokenKind kind) {
  return ScriptTokenKindIsInteger(kind) || kind == ScriptTokenKind::ValueCell ||
         kind == ScriptTokenKind::StringVariable || kind == ScriptTokenKind::StringElement ||
         kind == ScriptTokenKind::ValueCellString;
}

// A statement that begins with anything but a command: an assignment target waits for the
// next command's result; "else" after a finished if block skips the else block.
void StatementRun(ScriptFrame& frame, const ScriptToken* token, uint32_t token_index) {
  const int32_t pc = frame.pc;
  if (token != nullptr && Assignable(token->kind)) {
    frame.pending = 1;
    frame.pending_target = token_index;
  } else {
    frame.pending = 0;
  }
  frame.next_pc = CodeClamp(frame, int64_t{pc} + 1);
  if (token == nullptr || token->kind != ScriptTokenKind::Word ||
      !frame.TokenNameIs(*token, kElseWord)) {
    return;
  }
  int32_t closing = 0;
  if (frame.BlockEndGet(int64_t{pc} + 1, closing)) {
    frame.next_pc = CodeClamp(frame, int64_t{closing} + 1);
  }
}

void InstructionRun(ScriptContext& context, ScriptFrame& frame, ArgumentArray& arguments) {
  uint32_t token_index = 0;
  frame.CodeWordAt(frame.pc, token_index);
  const ScriptToken* token = frame.TokenAt(token_index);
  if (token != nullptr && token->kind == ScriptTokenKind::Command) {
    CommandRun(context, frame, token_index, *token, arguments);
  } else {
    StatementRun(frame, token, token_index);
  }
}

}  // namespace

void ScriptCommandRowsKeep(CompiledScript& script) {
  for (ScriptToken& token : script.tokens) {
    if (token.kind != ScriptTokenKind::Command || CommandRowKept(token)) continue;
    const int32_t row = CommandRowOfName(ScriptPoolTextAt(script.pool, token.name));
    if (row != kCommandCount) token.extra = uint32_t(row) + 1;
  }
}

bool ScriptExecute(ScriptContext& context) {
  ScriptFrame* frame = context.current_frame;
  if (frame == nullptr) return true;
  // A jump before the code ends the script rather than running from an invented place.
  if (frame->pc < 0) frame->pc = frame->CodeCount();
  if (frame->pc >= frame->CodeCount()) return true;
  SystemEnvironment& environment = SystemEnvironmentGet();
  ArgumentArray arguments;
  for (;;) {
    if (!context.run_gate.IsSet()) {
      ScriptStandStill still(context);
    }
    ReadingModesCancel(environment);
    ModeIconsUpdate(context, environment.auto_mode, environment.read_skip_mode,
                    environment.skip_mode);
    if (WaitSkipEnds(context, *frame)) return true;
    ReadMarkTake(context, *frame);
    InstructionRun(context, *frame, arguments);
    frame->pc = frame->next_pc < 0 ? frame->CodeCount() : frame->next_pc;
    if (WaitSkipEnds(context, *frame)) return true;
    if (frame->above != nullptr) return true;
    if (SystemRequestPending(environment)) return false;
    if (frame->pc >= frame->CodeCount()) return true;
  }
}

}  // namespace tarn
