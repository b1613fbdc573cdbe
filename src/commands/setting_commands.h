#pragma once

// The reader's settings (text and auto speeds, transition quality and skip, full screen), the
// choices' transition and the function masks of the waits, and the history's voice settings.

#include <memory>

#include "script/script_argument.h"
#include "script/script_context.h"
#include "script/script_value.h"

namespace tarn {

// Entries of SystemEnvironment::history_voice_numbers.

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
// The function masks of the context: one argument sets the mask, more are ignored; the getters
// set it likewise, then give it.
template <uint32_t ScriptContext::*kMask>
std::unique_ptr<ScriptValue> CommandFunctionMaskSet(ScriptContext& context,
                                                    ScriptArguments arguments) {
  if (!arguments.empty()) context.*kMask = uint32_t(arguments[0].IntegerGet());
  return nullptr;
}

template <uint32_t ScriptContext::*kMask>
std::unique_ptr<ScriptValue> CommandFunctionMaskGet(ScriptContext& context,
                                                    ScriptArguments arguments) {
  CommandFunctionMaskSet<kMask>(context, arguments);
  return ScriptValueInteger(int32_t(context.*kMask));
}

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
