/*
 * Declares the script commands that work on save slots, open the slot menus and draw the save-slot
 * display, as free functions in one namespace. They share one signature: the script context comes
 * in by reference, the arguments by value, and the result goes back as an owning pointer. Because
 * the function types are identical, a single function pointer type can refer to any of them. A
 * change to that shape therefore has to be made to the whole set at once.
 */
#pragma once

// The save commands: slots checked, saved, loaded, copied and deleted, their titles and
// thumbnails changed, the slot menus opened, and the save-slot display drawn into a layer.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

// A forward declaration is enough because the context is only taken by reference here. A source
// file that touches its members has to include the full definition itself.
struct ScriptContext;

std::unique_ptr<ScriptValue> CommandSaveDataCheck(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDelete(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicCreateSaveData(ScriptContext& context,
                                                          ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataCopy(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataThumbnailChange(ScriptContext& context,
                                                            ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataCommentChange(ScriptContext& context,
                                                          ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSavePopMenu(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandLoadPopMenu(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandFontPopMenu(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataSave(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataLoad(ScriptContext& context, ScriptArguments arguments);
// The display commands from here on differ from one another in name alone, since parameter and
// result types match. Binding the wrong one to a script command would still compile, so check the
// name when wiring them up.
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToFont(ScriptContext& context,
                                                             ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment1Font(ScriptContext& context,
                                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment2Font(ScriptContext& context,
                                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToGraphic(ScriptContext& context,
                                                                ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToDate(ScriptContext& context,
                                                             ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment1(ScriptContext& context,
                                                                 ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandSaveDataDisplaySetToComment2(ScriptContext& context,
                                                                 ScriptArguments arguments);

}  // namespace tarn
