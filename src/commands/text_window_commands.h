/*
 * Declares script commands that share one shape: each takes the running script's context by
 * reference and its arguments as a ScriptArguments value, and returns an owning pointer to a
 * ScriptValue. As the context is not const, a command can leave its effect there for later
 * commands to find. One function type for all of them lets them be stored and called alike, but it
 * also means the compiler can't notice when two are swapped. The font name limit is one less than
 * the old 32-byte buffer, which leaves a byte for the closing zero: 31 + 1 = 32.
 */
#pragma once

// Text windows, fonts and colours: where message text goes and how it looks. Plain setters
// over the layers, the font slots, the context and the environment; a layer number without a
// layer is ignored.

#include <cstdint>
#include <memory>

#include "interaction/key_wait.h"
#include "script/script_argument.h"
#include "script/script_context.h"
#include "script/script_value.h"

namespace tarn {

// Just the name is introduced here, which is enough for pointers and references; code that reads a
// layer's members needs the full definition from its own header.
class GraphicLayer;

// Font face names were 32-byte buffers.
inline constexpr size_t kFontFaceNameMax = 31;

// The caller owns the returned value, and a null pointer is a possible result of this type, so
// test it before reading through it.
std::unique_ptr<ScriptValue> CommandTextWindowSet(ScriptContext& context,
                                                  ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicTextRect(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandFontSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDefaultTextWindowGroup(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHistoryWindowSet(ScriptContext& context,
                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandWindowNameSet(ScriptContext& context,
                                                  ScriptArguments arguments);

// The argument list carries no types or count in the signature, so a script call with the wrong
// number or kind of arguments still compiles; any check has to be made inside the command, at run
// time.
std::unique_ptr<ScriptValue> CommandTextColor(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextColorFromGlobalFlag(ScriptContext& context,
                                                            ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextShadowColor(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextBorderColor(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandTextAlreadyColor(ScriptContext& context,
                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandHistoryTextColor(ScriptContext& context,
                                                     ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDefaultTextShadowColor(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDefaultTextBorderColor(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandDefaultFontEffect(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandRGB(ScriptContext& context, ScriptArguments arguments);

// The font setters differ by name alone. When one is added or renamed, compare the name with the
// place that uses it, since a mix-up between two of them builds without an error.
std::unique_ptr<ScriptValue> CommandDefaultFontSet(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandRubyFontSet(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicFontSet(ScriptContext& context,
                                                   ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandGraphicFont(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandOriginalFontSet(ScriptContext& context,
                                                    ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandOriginalFont(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandStrIn(ScriptContext& context, ScriptArguments arguments);

// These too get the context by reference, so it must outlive the call; nothing in the signature
// hands over its ownership.
std::unique_ptr<ScriptValue> CommandKeyWaitIcon(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitIconNumber(ScriptContext& context,
                                                      ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitIconPositionSet(ScriptContext& context,
                                                           ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitGraphicShow(ScriptContext& context,
                                                       ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandKeyWaitGraphicHide(ScriptContext& context,
                                                       ScriptArguments arguments);

}  // namespace tarn
