#pragma once

// Services of the platform for scripts: confirmation boxes, the cursor and the window icon,
// writing "System.dat" and "Already.dat" on demand, the index text, copying files out of the
// archives, testing for files, the date, the time and the play time, and numbers as text.
// Whatever needs the UI thread is sent to it as a message and waited for.

#include <cstddef>
#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;

// Kinds of Confirmation's three-argument form.
inline constexpr int32_t kConfirmationOkCancel = 0;
inline constexpr int32_t kConfirmationOk = 1;
inline constexpr int32_t kConfirmationYesNo = 2;

// Cursor names were 260-byte buffers: a longer name is refused.
inline constexpr size_t kCursorLoadNameLimit = 260;

std::unique_ptr<ScriptValue> CommandConfirmation(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCursorShow(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCursorHide(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCursorLoad(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandCursorAutoHide(ScriptContext& context,
                                                   ScriptArguments arguments);
// Icons other than those built into the program leave the icon as it is.
std::unique_ptr<ScriptValue> CommandWindowIconChange(ScriptContext& context,
                                                     ScriptArguments arguments);
// The mouse in game-window coordinates, full screen included; MousePointSet moves it only while
// the game window has the focus.
std::unique_ptr<ScriptValue> CommandMouseXPointGet(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMouseYPointGet(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMousePointSet(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDebugModeCheck(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSystemDataWrite(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandAlreadyDataWrite(ScriptContext& context,
                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandIndex(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandNowScriptStateGet(ScriptContext& context,
                                                      ScriptArguments arguments);
// An archive entry copied to a file of the game folder, written whole or not at all.
std::unique_ptr<ScriptValue> CommandFileExtract(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandFileExtractDialog(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandFileExistCheck(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandYear(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMonth(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDay(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHour(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMinute(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSecond(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandMillisecond(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandWeek(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandPlayTime(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandPlayTimeReset(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandNumberToString(ScriptContext& context,
                                                   ScriptArguments arguments);

}  // namespace tarn
