/*
 * Declares commands that share one shape: they take the script context and the call's arguments
 * and return a value, or null when there is none. That common signature lets them be handled
 * alike, with the templates adding one function for each record, key list or icon slot. Template
 * bodies are in the source file, so only the instantiations listed there can be linked. Area
 * commands change the context, while most mode and key commands change the shared environment.
 */
#pragma once

// System areas, script areas, key lists, mode icons, the sub-menu script and the reading modes.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

// A declaration is enough because the context is only passed by reference here.
struct ScriptContext;

// The AreaSet command of a fixed record (AreaRecordIndex); instantiated for all 16.
template <int Record>
std::unique_ptr<ScriptValue> CommandAreaSet(ScriptContext& context, ScriptArguments arguments);

// Gives 1 when the skip area's record is defined, else 0; the arguments are ignored.
std::unique_ptr<ScriptValue> CommandAreaSetSkipCheck(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAreaSetAlreadySkipCheck(ScriptContext& context,
                                                            ScriptArguments);
// (size) sets the page size; without arguments it only reads. Either way the current size is
// returned.
std::unique_ptr<ScriptValue> CommandAreaSetHistoryPageSize(ScriptContext& context,
                                                           ScriptArguments arguments);
// (id, script, area parameters). An id already in use changes that area instead of adding a second
// one.
std::unique_ptr<ScriptValue> CommandAreaSetMouseLeftScript(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAreaSetMouseAreaScript(ScriptContext& context,
                                                           ScriptArguments arguments);
// An area with no script of its own, made from at most twelve arguments; more bring up a box and
// change nothing.
std::unique_ptr<ScriptValue> CommandAreaSetIndicate(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAreaSetHistoryIndicate(ScriptContext& context,
                                                           ScriptArguments arguments);
// (id, script, a, b, key[, key[, key]]): an area that is tied to keys.
std::unique_ptr<ScriptValue> CommandAreaSetKeyInScript(ScriptContext& context,
                                                       ScriptArguments arguments);

// The SystemKeySet command of one of the seven lists.
enum class SystemKeyList {
  // The values serve as template arguments, so the list is chosen at compile time and not by the
  // script.
  Decide,
  SelectPrev,
  SelectNext,
  WindowErase,
  HistoryMode,
  KeyInSkip,
  Skip
};
template <SystemKeyList List>
std::unique_ptr<ScriptValue> CommandSystemKeySet(ScriptContext& context, ScriptArguments arguments);
// The IconSet command of a mode icon slot.
template <int Slot>
std::unique_ptr<ScriptValue> CommandIconSet(ScriptContext& context, ScriptArguments arguments);

// ([script[, number]]): takes the popup menu from the window; without arguments the menu
// remembered at the first call returns.
std::unique_ptr<ScriptValue> CommandSubMenuScript(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSubMenuEnableMode(ScriptContext& context,
                                                      ScriptArguments arguments);

// (0, 1 or 2) for the current frame; 0 also turns off both skip modes.
std::unique_ptr<ScriptValue> CommandScriptSkipMode(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSkipModeReset(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandSkipModeSet(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandSkipModeCheck(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAutoModeReset(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAutoModeSet(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAutoModeCheck(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAlreadySkipModeReset(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAlreadySkipModeSet(ScriptContext& context, ScriptArguments);
std::unique_ptr<ScriptValue> CommandAlreadySkipModeCheck(ScriptContext& context, ScriptArguments);
// Turns off skip, read skip and auto mode together and updates their icons.
std::unique_ptr<ScriptValue> CommandScriptSkipReset(ScriptContext& context, ScriptArguments);
// The three cancel commands take one argument to set their flag and return its value in every
// case.
std::unique_ptr<ScriptValue> CommandSkipModeCancelLKey(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAutoModeCancelLKey(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAlreadySkipModeCancelLKey(ScriptContext& context,
                                                              ScriptArguments arguments);
// (0 or 1); any other value or count leaves the permission as it was.
std::unique_ptr<ScriptValue> CommandSaveEnableMode(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandLoadEnableMode(ScriptContext& context,
                                                   ScriptArguments arguments);
// Returns the stored setting, 0 or 1 after a set, so it also works as a query without arguments.
std::unique_ptr<ScriptValue> CommandDefaultKeyinSoundStopSet(ScriptContext& context,
                                                             ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDefaultKeyinSoundStopGet(ScriptContext& context,
                                                             ScriptArguments);
std::unique_ptr<ScriptValue> CommandAlreadyNoWaitModeSet(ScriptContext& context,
                                                         ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAlreadyNoWaitModeGet(ScriptContext& context, ScriptArguments);

}  // namespace tarn
