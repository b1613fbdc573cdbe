/*
 * Runs script choices and stores the settings that shape them. The choice commands funnel into one
 * runner, which marks the choice as running in the script context, calls SelectExecute and, for
 * the timed variants, leaves the elapsed ticks in the context. The mouse variants pass through an
 * extra step that may save first. The mode and position commands write into the shared select
 * settings of the system environment, so they affect choices only if called beforehand, while the
 * ID command works on the current script frame.
 */
#include "commands/select_commands.h"

#include <array>

#include "graphics/graphic_layer.h"
#include "graphics/text_font.h"
#include "interaction/select_execute.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "script/script_frame.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kSelectMode0Hover = 0xF2D51F;
// Modulus for the looping timer, in the units of TickCountGet.
constexpr uint32_t kTteLoop = 10000;

enum class Tte { None, Plain, Loop };

int32_t IntegerAt(ScriptArguments arguments, size_t index, int32_t absent) {
  return index < arguments.size() ? arguments[index].IntegerGet() : absent;
}

// Brackets SelectExecute with the running state, so code called during the choice can see its kind
// and start tick. The kind goes back to None afterwards, and the result passes through untouched.
std::unique_ptr<ScriptValue> ChoiceRun(ScriptContext& context, ScriptArguments arguments,
                                       ChoiceRunning kind, Tte tte) {
  if (tte != Tte::None) {
    context.tte_running = 1;
    context.tte_start = TickCountGet();
  }
  context.choice_running = kind;
  std::unique_ptr<ScriptValue> result = SelectExecute(context, arguments);
  context.choice_running = ChoiceRunning::None;
  if (tte != Tte::None) {
    context.tte_running = 0;
    // The difference is held as unsigned 32-bit, so a counter that wraps during the choice still
    // gives the right span: start 0xFFFFFFF0 and end 0x10 give 32.
    const uint32_t took = TickCountGet() - context.tte_start;
    context.tte_value = tte == Tte::Plain ? took : took % kTteLoop;
    // A looped time is kept within 1 to 9999: 23456 becomes 3456, while 20000 leaves remainder 0
    // and is stored as 1. A plain time can still be 0.
    if (tte == Tte::Loop && context.tte_value == 0) context.tte_value = 1;
  }
  return result;
}

std::unique_ptr<ScriptValue> MouseChoiceRun(ScriptContext& context, ScriptArguments arguments,
                                            Tte tte) {
  const ScriptFrame* frame = context.current_frame;
  // Both saves are skipped without a current frame, inside a system script, or while saving is
  // disabled. They come before ChoiceRun, so the time they take is not counted and this call's
  // running state is not yet set.
  if (frame != nullptr && frame->system_script == 0 && SystemEnvironmentGet().save_enabled != 0) {
    SaveDataSlotWrite(0, context);
    SaveDataNamedWrite(kSnapshotFileName, context, nullptr);
  }
  return ChoiceRun(context, arguments, ChoiceRunning::MouseSelect, tte);
}

}  // namespace

std::unique_ptr<ScriptValue> CommandSelect(ScriptContext& context, ScriptArguments arguments) {
  return ChoiceRun(context, arguments, ChoiceRunning::Select, Tte::None);
}

std::unique_ptr<ScriptValue> CommandSelectTTE(ScriptContext& context, ScriptArguments arguments) {
  return ChoiceRun(context, arguments, ChoiceRunning::Select, Tte::Plain);
}

std::unique_ptr<ScriptValue> CommandSelectTTELoop(ScriptContext& context,
                                                  ScriptArguments arguments) {
  return ChoiceRun(context, arguments, ChoiceRunning::Select, Tte::Loop);
}

std::unique_ptr<ScriptValue> CommandMouseSelect(ScriptContext& context, ScriptArguments arguments) {
  return MouseChoiceRun(context, arguments, Tte::None);
}

std::unique_ptr<ScriptValue> CommandMouseSelectTTE(ScriptContext& context,
                                                   ScriptArguments arguments) {
  return MouseChoiceRun(context, arguments, Tte::Plain);
}

std::unique_ptr<ScriptValue> CommandMouseSelectTTELoop(ScriptContext& context,
                                                       ScriptArguments arguments) {
  return MouseChoiceRun(context, arguments, Tte::Loop);
}

// Mode 0 resets all four colours, using defaults for those left out. Mode 2 with fewer than three
// arguments switches mode but keeps the earlier layer and pattern. A mode other than 0, 1 or 2
// changes nothing.
std::unique_ptr<ScriptValue> CommandSelectMode(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  std::array<int32_t, kSelectSettingCount>& settings = SystemEnvironmentGet().select_settings;
  const int32_t mode = arguments[0].IntegerGet();
  if (mode == 0) {
    settings[kSelectHoverColour] = IntegerAt(arguments, 1, kSelectMode0Hover);
    settings[kSelectNormalColour] = IntegerAt(arguments, 2, -1);
    settings[kSelectAlreadyHoverColour] = IntegerAt(arguments, 3, -1);
    settings[kSelectAlreadyNormalColour] = IntegerAt(arguments, 4, -1);
  } else if (mode == 2 && arguments.size() >= 3) {
    settings[kSelectMode2Layer] = arguments[1].IntegerGet();
    settings[kSelectMode2Pattern] = arguments[2].IntegerGet();
  } else if (mode != 1 && mode != 2) {
    return nullptr;
  }
  settings[kSelectDisplayMode] = mode;
  return nullptr;
}

// Offsets and pitches are accepted only as pairs. With four arguments the offsets are used but the
// fourth is ignored, so the pitch falls back to 0 across and one text line down, or 0 down when
// there is no text window.
std::unique_ptr<ScriptValue> CommandSelectPosition(ScriptContext& context,
                                                   ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  std::array<int32_t, kSelectSettingCount>& settings = SystemEnvironmentGet().select_settings;
  const GraphicLayer* window = context.text_window_layer;
  const int32_t line = window != nullptr ? TextFontOrFirst(window->fontSlot).lineHeight : 0;
  settings[kSelectChoiceLayer] = arguments[0].IntegerGet();
  settings[kSelectOffsetX] = arguments.size() >= 3 ? arguments[1].IntegerGet() : 0;
  settings[kSelectOffsetY] = arguments.size() >= 3 ? arguments[2].IntegerGet() : 0;
  settings[kSelectPitchX] = arguments.size() >= 5 ? arguments[3].IntegerGet() : 0;
  settings[kSelectPitchY] = arguments.size() >= 5 ? arguments[4].IntegerGet() : line;
  return nullptr;
}

// Sets the frame's ID when given an argument and returns the current one either way. It returns -1
// without a frame or before an ID was given, so an explicit ID of -1 looks the same to the script.
std::unique_ptr<ScriptValue> CommandSelectID(ScriptContext& context, ScriptArguments arguments) {
  ScriptFrame* frame = context.current_frame;
  if (frame == nullptr) return ScriptValueInteger(-1);
  if (!arguments.empty()) {
    frame->select_id = arguments[0].IntegerGet();
    frame->select_id_set = 1;
    frame->select_id_given = 1;
  }
  return ScriptValueInteger(frame->select_id_given != 0 ? frame->select_id : -1);
}

}  // namespace tarn
