/*
 * Lets scripts change and read back settings for text and auto speed, transitions, full screen and
 * the history. Most settings live in the shared system environment, while the choice transition
 * and the history voice groups and icon live in the script context. Simple settings go through two
 * small templates that fix the argument rules, and a call with the wrong number of arguments is
 * ignored without an error. Some commands also push the new value onward, to the weather, the
 * frame clock, the sound manager or the game window.
 */
#include "commands/setting_commands.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/weather.h"
#include "interaction/history.h"
#include "platform/window_system.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

// The frame interval every transition mode runs at.
constexpr uint32_t kTransitionModeFrameInterval = 16;

// Stores only when there is exactly one argument; otherwise the setting keeps its value. Being a
// template, it accepts both atomic settings and plain ones, and the assignment uses whichever type
// it is given. The script gets no value back in either case.
template <typename Value>
std::unique_ptr<ScriptValue> SettingSet(ScriptArguments arguments, Value& setting) {
  if (arguments.size() == 1) setting = arguments[0].IntegerGet();
  return nullptr;
}

// Answers only when called without arguments; with any, the script gets no value. Atomic settings
// are loaded by the caller first, so this works on one consistent reading.
template <typename Value>
std::unique_ptr<ScriptValue> SettingGet(ScriptArguments arguments, const Value& setting) {
  if (!arguments.empty()) return nullptr;
  return ScriptValueInteger(int32_t(setting));
}

// Folds any integer into four stored modes: below -1 gives -1, -1 gives 0, 0 gives 1, and anything
// above gives 2. So 5 is stored as 2 and -7 as -1.
int32_t TransitionModeOf(int32_t v) {
  if (v < -1) return -1;
  if (v == -1) return 0;
  return v == 0 ? 1 : 2;
}

}  // namespace

std::unique_ptr<ScriptValue> CommandTextSpeedSet(ScriptContext&, ScriptArguments arguments) {
  return SettingSet(arguments, SystemEnvironmentGet().text_speed);
}

std::unique_ptr<ScriptValue> CommandTextSpeedGet(ScriptContext&, ScriptArguments arguments) {
  return SettingGet(arguments, SystemEnvironmentGet().text_speed.load());
}

std::unique_ptr<ScriptValue> CommandAutoSpeedSet(ScriptContext&, ScriptArguments arguments) {
  return SettingSet(arguments, SystemEnvironmentGet().auto_speed);
}

std::unique_ptr<ScriptValue> CommandAutoSpeedGet(ScriptContext&, ScriptArguments arguments) {
  return SettingGet(arguments, SystemEnvironmentGet().auto_speed.load());
}

std::unique_ptr<ScriptValue> CommandAutoModeCharactorWaitSet(ScriptContext&,
                                                             ScriptArguments arguments) {
  return SettingSet(arguments, SystemEnvironmentGet().auto_mode_char_wait);
}

std::unique_ptr<ScriptValue> CommandAutoModeCharactorWaitGet(ScriptContext&,
                                                             ScriptArguments arguments) {
  return SettingGet(arguments, SystemEnvironmentGet().auto_mode_char_wait);
}

std::unique_ptr<ScriptValue> CommandTransitionMode(ScriptContext&, ScriptArguments arguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  if (arguments.size() == 1) {
    environment.transition_mode = TransitionModeOf(arguments[0].IntegerGet());
  }
  // This runs even when no mode was passed, so a bare call reapplies the stored mode to the
  // weather and sets the frame interval again.
  WeatherParticleStepSet(environment.transition_mode);
  FrameClockGet().interval = kTransitionModeFrameInterval;
  return nullptr;
}

// Subtracting 1 undoes the shift made when storing, so -2, -1, 0 and 1 read back as they were set.
// Values outside that range come back clamped: 5 was stored as 2 and reads as 1.
std::unique_ptr<ScriptValue> CommandTransitionModeGet(ScriptContext&, ScriptArguments arguments) {
  return SettingGet(arguments, SystemEnvironmentGet().transition_mode.load() - 1);
}

std::unique_ptr<ScriptValue> CommandTransitionSkip(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() == 1) {
    SystemEnvironmentGet().transition_skip = arguments[0].IntegerGet() != 0 ? 1 : 0;
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTransitionSkipGet(ScriptContext&, ScriptArguments arguments) {
  return SettingGet(arguments, SystemEnvironmentGet().transition_skip);
}

// Does not write the full-screen flag itself but sends the window the matching menu command.
// Nothing is sent when the requested state already holds, so repeating the call causes no second
// switch.
std::unique_ptr<ScriptValue> CommandFullScreenMode(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1) return nullptr;
  const bool on = arguments[0].IntegerGet() != 0;
  const bool full_screen = SystemEnvironmentGet().full_screen != 0;
  if (on == full_screen) return nullptr;
  MessageSend(GameWindowGet().handle, WM_COMMAND, on ? kMenuFullScreen : kMenuWindowMode, 0);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandFullScreenModeGet(ScriptContext&, ScriptArguments arguments) {
  return SettingGet(arguments, SystemEnvironmentGet().full_screen != 0 ? 1 : 0);
}

// Each accepted call sets both values, so leaving one out resets it: no arguments gives type 0 and
// parameter -1, and a single argument still puts the parameter back to -1. More than two arguments
// change nothing.
std::unique_ptr<ScriptValue> CommandSelectTransitionSet(ScriptContext& context,
                                                        ScriptArguments arguments) {
  if (arguments.size() > 2) return nullptr;
  context.select_transition_type = arguments.empty() ? 0 : arguments[0].IntegerGet();
  context.select_transition_parameter = arguments.size() == 2 ? arguments[1].IntegerGet() : -1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandHistoryReset(ScriptContext& context, ScriptArguments) {
  HistoryClear(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandHistorySoundGroupSet(ScriptContext& context,
                                                         ScriptArguments arguments) {
  if (!arguments.empty()) {
    // Capped so that a long argument list cannot write past the group array; groups beyond the
    // limit are dropped.
    const size_t count = std::min(arguments.size(), kHistoryVoiceGroupMax);
    for (size_t i = 0; i < count; ++i) {
      context.history_voice_groups[i] = arguments[i].IntegerGet();
    }
    context.history_voice_group_count = int32_t(count);
  }
  // Sent on every call, so a call without arguments hands the stored list over again. The span
  // covers only the counted entries, which keeps leftovers from a longer earlier list out.
  context.sound_manager.HistorySoundGroupSet(
      std::span(context.history_voice_groups.data(), size_t(context.history_voice_group_count)));
  return nullptr;
}

// Needs at least three arguments, since layer, normal and hover are taken together; with fewer,
// the previous icon stays. The set flag is raised only after all three are stored.
std::unique_ptr<ScriptValue> CommandHistorySoundIconSet(ScriptContext& context,
                                                        ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  context.history_voice_icon_layer = arguments[0].IntegerGet();
  context.history_voice_icon_normal = arguments[1].IntegerGet();
  context.history_voice_icon_hover = arguments[2].IntegerGet();
  context.history_voice_icon_set = 1;
  return nullptr;
}

// No arguments switches the number off but leaves its old value in place, one argument switches it
// on with that value, and two or more are ignored.
std::unique_ptr<ScriptValue> CommandHistorySoundNumberSet(ScriptContext&,
                                                          ScriptArguments arguments) {
  std::array<int32_t, 2>& numbers = SystemEnvironmentGet().history_voice_numbers;
  if (arguments.empty()) {
    numbers[kHistoryVoiceNumberOn] = 0;
  } else if (arguments.size() == 1) {
    numbers[kHistoryVoiceNumberOn] = 1;
    numbers[kHistoryVoiceNumber] = arguments[0].IntegerGet();
  }
  return nullptr;
}

// Serves as both setter and getter: the flag is a reference, so the returned value already
// includes any change. Nonzero input is stored as 1, so passing 5 returns 1.
std::unique_ptr<ScriptValue> CommandHistoryExitToNext(ScriptContext&, ScriptArguments arguments) {
  uint8_t& flag = SystemEnvironmentGet().history_exit_to_next;
  if (!arguments.empty()) flag = arguments[0].IntegerGet() != 0 ? 1 : 0;
  return ScriptValueInteger(flag);
}

}  // namespace tarn
