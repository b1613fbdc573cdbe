#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "script/compiled_script_file.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "shell/system_environment.h"

// Reads any bytes as a compiled script and, when they load, runs a bounded number of its
// instructions: every index and offset the file gives must stay inside the script.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarn::ScriptContext* const context = [] {
    setenv("TARN_MESSAGEBOX", "", 1);
    return new tarn::ScriptContext;
  }();
  tarn::CompiledScript script;
  if (!tarn::CompiledScriptFileRead(std::span<const uint8_t>(data, size), script)) return 0;
  // Sections may overlap, but each lies inside the file.
  if (script.code.size() * 4 > size || script.tokens.size() * 16 > size ||
      script.pool.size() > size) {
    abort();
  }

  tarn::ScriptFrame* frame = tarn::ScriptFramePush(*context);
  frame->value_cells.resize(static_cast<size_t>(script.value_cell_count));
  frame->script = std::move(script);
  // With a request set the executor returns after every instruction.
  tarn::SystemEnvironmentGet().quit_request = 1;
  for (int step = 0; step < 256 && frame->pc < frame->CodeCount(); ++step) {
    tarn::ScriptExecute(*context);
  }
  tarn::ScriptContextFramesClear(*context);
  return 0;
}
