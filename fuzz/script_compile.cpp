// The script compiler on arbitrary text: it must never crash or hang, and whatever it compiles
// names only tokens and pool offsets that exist.

#include <cstdint>
#include <cstdlib>
#include <span>

#include "script/compiled_script.h"
#include "script/script_compiler.h"
#include "script/script_compiler_listing.h"
#include "script/script_compiler_tokens.h"

namespace {

void Require(bool condition) {
  if (!condition) __builtin_trap();
}

void ScriptCheck(const tarn::CompiledScript& script) {
  const tarn::ScriptCode& code = script.code;
  for (size_t pos = 0; pos < code.size();) {
    size_t length = tarn::ScriptStatementLength(script, code, pos);
    Require(code[pos] < script.tokens.size());
    for (size_t i = pos + 2; i < pos + length; ++i) Require(code[i] < script.tokens.size());
    pos += length;
  }
  for (const tarn::ScriptToken& token : script.tokens) {
    Require(token.name == 0 || token.name < script.pool.size());
  }
  tarn::ScriptListingWrite(script);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Boxes answer at once with their safe default.
  setenv("TARN_MESSAGEBOX", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::CompiledScript script;
  if (tarn::ScriptCompile(std::span(data, size), script)) ScriptCheck(script);
  return 0;
}
