#pragma once

// The rows of the command table and the handler of the rows not built yet; the executor sees
// the table only through script/command_table.h.

#include <memory>

#include "script/command_table.h"

namespace tarn {

// The handler of every command whose subsystem is not built yet: returns none, and says on
// stderr, the first time a name runs, that the command is not built.
std::unique_ptr<ScriptValue> CommandPlaceholder(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
