#pragma once

// The interpreter's own flow commands: If, the Case family, ScriptCall and ScriptJump. They read
// and write the current frame's next pc directly.

#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;
struct ScriptFrame;

// When the frame's next instruction is a "{" whose end the compiler found, the frame goes on
// past its block; otherwise nothing changes (an unmatched "{" is entered).
void ScriptBlockSkip(ScriptFrame& frame);

// A condition of 0 skips the following "{" block (to its "}", or into its else block).
std::unique_ptr<ScriptValue> CommandIf(ScriptContext& context, ScriptArguments arguments);
// Always skips the following "{" block: only the choice engine enters it.
std::unique_ptr<ScriptValue> CommandCase(ScriptContext& context, ScriptArguments arguments);
// A label of the running script, a script file, or a file and a label, in a new frame; the
// caller resumes after the call when that frame ends.
std::unique_ptr<ScriptValue> CommandScriptCall(ScriptContext& context, ScriptArguments arguments);
// Continues at a label, or replaces the running script by a file (at a label of it).
std::unique_ptr<ScriptValue> CommandScriptJump(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
