#pragma once

// What a token stands for at run time: the value a handler receives for it, and the store of
// a command's result into it as an assignment target.

#include <cstdint>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;
struct ScriptFrame;

// A handler's argument for the token. An element outside its table shows its box and gives a
// stand-in 0 or an empty text; a String element that holds no text receives an empty one.
ScriptArgument ScriptArgumentResolve(ScriptContext& context, ScriptFrame& frame,
                                     uint32_t token_index);

// The same for the choice engine, outside an instruction: a String element without text gives
// null, and the Out Of Area boxes have their own texts.
ScriptArgument ScriptOperandValueGet(ScriptFrame& frame, uint32_t token_index,
                                     ScriptContext& context);

// Stores a returned value into the token `target_index` of the frame.
void ScriptAssignmentStore(ScriptContext& context, ScriptFrame& frame, uint32_t target_index,
                           const ScriptValue& result);

}  // namespace tarn
