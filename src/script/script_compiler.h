#pragma once

// Script text to compiled script.

#include <cstdint>
#include <span>

#include "script/compiled_script.h"

namespace tarn {

// Compiles Shift-JIS script text into `out`. True when compiled; false when a source check
// failed (after its box), and `out` is then left as the compiler left it.
bool ScriptCompile(std::span<const uint8_t> text, CompiledScript& out);

}  // namespace tarn
