/*
 * Gives the script its commands over numbered sounds and sound groups, all with the same signature
 * of context and arguments. For a sound, the first argument is its number; for a group, the
 * group's. Sounds are loaded or played into a slot, then stopped, faded or asked about by that
 * number, while silence and group settings act across sounds. Times are in milliseconds, and a
 * missing fade time means 1000.
 */
#pragma once

// The commands of numbered sounds, the silenced numbers and the sound groups.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

// A forward declaration is enough, since the context is only passed by reference here.
struct ScriptContext;

std::unique_ptr<ScriptValue> CommandSoundLoad(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundLoadStream(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundDelete(ScriptContext& context, ScriptArguments arguments);
// Takes a number, or a number and a file; the second form replaces the slot's sound.
std::unique_ptr<ScriptValue> CommandSoundPlay(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundPlayOneOnly(ScriptContext& context,
                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundPlayLoop(ScriptContext& context,
                                                  ScriptArguments arguments);
// Blocks the script until the fade is over, unless waits are being skipped; the two fade commands
// after it return at once.
std::unique_ptr<ScriptValue> CommandSoundStop(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundStopToFade(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundDeleteToFade(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundStopALL(ScriptContext& context, ScriptArguments arguments);
// Returns immediately for a looping sound, which would never end.
std::unique_ptr<ScriptValue> CommandSoundPlayWait(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundLoopSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundLoopGet(ScriptContext& context, ScriptArguments arguments);
// Called with the number alone, it applies the sound's present volume once more.
std::unique_ptr<ScriptValue> CommandSoundVolume(ScriptContext& context, ScriptArguments arguments);
// Needs a number and a target; the fade time is optional.
std::unique_ptr<ScriptValue> CommandSoundVolumeToFade(ScriptContext& context,
                                                      ScriptArguments arguments);
// Answers the sound's status as a number, not merely 0 or 1.
std::unique_ptr<ScriptValue> CommandSoundPlayCheck(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundSilentSet(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundSilentGet(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundGroupSet(ScriptContext& context,
                                                  ScriptArguments arguments);
// Doubles as a getter when given only the group, as do the fading form and the silence and
// automode setters below.
std::unique_ptr<ScriptValue> CommandSoundGroupVolumeSet(ScriptContext& context,
                                                        ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundGroupVolumeSetToFade(ScriptContext& context,
                                                              ScriptArguments arguments);
// Takes exactly one argument; otherwise the answer is an empty value.
std::unique_ptr<ScriptValue> CommandSoundGroupVolumeGet(ScriptContext& context,
                                                        ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundGroupSilentSet(ScriptContext& context,
                                                        ScriptArguments arguments);
// Answers 1 or 0 from the manager's fade call.
std::unique_ptr<ScriptValue> CommandSoundGroupSilentSetToFade(ScriptContext& context,
                                                              ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundGroupSilentGet(ScriptContext& context,
                                                        ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundGroupAutomodeSkipSet(ScriptContext& context,
                                                              ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSoundGroupAutomodeSkipGet(ScriptContext& context,
                                                              ScriptArguments arguments);
// Takes two or three arguments and answers nothing.
std::unique_ptr<ScriptValue> CommandSoundGroupRestrainTarget(ScriptContext& context,
                                                             ScriptArguments arguments);

}  // namespace tarn
