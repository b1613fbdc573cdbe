#include "script/script_compiler.h"

namespace tarn {

// Replaced by the script compiler; until then every text script fails to load.
bool ScriptCompile(std::span<const uint8_t>, CompiledScript&) {
  return false;
}

}  // namespace tarn
