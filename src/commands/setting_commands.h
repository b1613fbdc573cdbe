#pragma once

// The reader's settings (text and auto speeds, transition quality and skip, full screen), the
// choices' transition and the function masks of the waits, and the history's voice settings.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// Entries of SystemEnvironment::history_voice_numbers.
inline constexpr size_t kHistoryVoiceNumberOn = 0;
inline constexpr size_t kHistoryVoiceNumber = 1;

std::unique_ptr<ScriptValue> CommandTextSpeedSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextSpeedGet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAutoSpeedSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAutoSpeedGet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAutoModeCharactorWaitSet(ScriptContext& context,
                                                             ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAutoModeCharactorWaitGet(ScriptContext& context,
                                                             ScriptArguments arguments);
// -1 for v < -1, 0 for -1, 1 for 0, 2 above; the frame interval and the particle step follow.
std::unique_ptr<ScriptValue> CommandTransitionMode(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTransitionModeGet(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTransitionSkip(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTransitionSkipGet(ScriptContext& context,
                                                      ScriptArguments arguments);
// Sent to the game window as its menu commands, as if the reader chose them.
std::unique_ptr<ScriptValue> CommandFullScreenMode(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandFullScreenModeGet(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectTransitionSet(ScriptContext& context,
                                                        ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectFunctionSet(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSelectFunctionGet(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMouseSelectFunctionSet(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMouseSelectFunctionGet(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitFunctionSet(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitFunctionGet(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHistoryReset(ScriptContext& context, ScriptArguments arguments);
// At most the first 32 groups are kept.
std::unique_ptr<ScriptValue> CommandHistorySoundGroupSet(ScriptContext& context,
                                                         ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHistorySoundIconSet(ScriptContext& context,
                                                        ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHistorySoundNumberSet(ScriptContext& context,
                                                          ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHistoryExitToNext(ScriptContext& context,
                                                      ScriptArguments arguments);

}  // namespace tarn
