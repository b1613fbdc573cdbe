#pragma once

// The executor and the run loop, on the GameThread.

#include "script/compiled_script.h"

namespace tarn {

struct ScriptContext;

// Keeps in every Command token the command-table row it names, as its first run would: the
// frames that share a kept script then never write its tokens for it.
void ScriptCommandRowsKeep(CompiledScript& script);

// Runs the current frame instruction by instruction: true when it ended, pushed a frame above
// itself or was ended by the wait-skip policy 2; false when a request flag (quit, load,
// restart, closing) was seen.
bool ScriptExecute(ScriptContext& context);

// Drives the executor over the frame stack and carries out load and restart requests. True
// when no frame is left and no load is pending (also after a restart request, which the
// caller clears), false on the quit request.
bool ScriptFrameListRun(ScriptContext& context);

}  // namespace tarn
