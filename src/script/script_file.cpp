#include "script/script_file.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_io.h"
#include "platform/message_box.h"
#include "savedata/read_text_store.h"
#include "script/compiled_script_file.h"
#include "script/script_cache.h"
#include "script/script_compiler.h"
#include "script/script_context.h"
#include "script/script_converter.h"
#include "shell/archive.h"

namespace tarn {

namespace {

// The archives first, then the plain file; a file that cannot be read asks Abort (the process
// ends at once), Retry or Ignore (no data).
std::optional<std::vector<uint8_t>> ScriptDataRead(std::string_view name) {
  std::vector<uint8_t> data;
  if (ArchiveFileLoad(name, data)) {
    // The archives append a zero byte that is not part of the file.
    if (!data.empty()) data.pop_back();
    return data;
  }
  for (;;) {
    FileReadResult read = FileReadAll(name);
    if (read.ok) return std::move(read.data);
    if (FileAccessErrorAsk(name, read.error, FileErrorText(read.error),
                           MessageBoxButtons::AbortRetryIgnore, MessageBoxIcon::Error) != IDRETRY) {
      return std::nullopt;
    }
  }
}

void ConvertErrorShow(std::string_view name) {
  const std::string text = "Script Convert Error\n\nScripte[" + std::string(name) + "]";
  MessageBoxShow("Script Convert Error", text, MessageBoxButtons::Ok, MessageBoxIcon::Error);
}

bool ScriptTextCompile(std::string_view name, std::vector<uint8_t>& data, CompiledScript& out) {
  ScriptPreConvertRun(name, data);
  return ScriptCompileInPlace(data, out);
}

// Nothing to run is a failed load too, so that a broken file never ends the game unseen.
bool ScriptDataCompile(std::string_view name, std::vector<uint8_t>& data, CompiledScript& out) {
  if (data.empty()) return false;
  try {
    return CompiledScriptFileCheck(data) ? CompiledScriptFileRead(data, out)
                                         : ScriptTextCompile(name, data, out);
  } catch (const std::bad_alloc&) {
    out = CompiledScript{};
    return false;
  }
}

// A script the cache does not hold: read and compiled, then kept when its file can be told.
std::shared_ptr<const CachedScript> ScriptLoadFresh(std::string_view script_name,
                                                    const std::optional<std::string>& identity) {
  std::optional<std::vector<uint8_t>> data = ScriptDataRead(script_name);
  if (!data) return nullptr;
  CompiledScript script;
  const bool compiled = ScriptDataCompile(script_name, *data, script);
  data.reset();
  if (!compiled) {
    ConvertErrorShow(script_name);
    return nullptr;
  }
  return identity ? ScriptCacheStore(*identity, std::move(script))
                  : CachedScriptMake(std::move(script));
}

}  // namespace

bool ScriptFileLoad(ScriptFrame& frame, std::string_view script_name) {
  const std::optional<std::string> identity = ScriptFileIdentity(script_name);
  std::shared_ptr<const CachedScript> cached = identity ? ScriptCacheFind(*identity) : nullptr;
  if (cached == nullptr) cached = ScriptLoadFresh(script_name, identity);
  if (cached == nullptr) return false;
  frame.value_cells.resize(static_cast<size_t>(std::max(cached->script.value_cell_count, 0)));
  frame.label_index = cached->labels;
  frame.script = FrameScript(std::shared_ptr<const CompiledScript>(cached, &cached->script),
                             cached->cells_apart);
  frame.script_name = std::string(script_name);
  frame.read_marks = ReadTextStoreBlockGet(ReadTextStoreGet(), frame.script_name,
                                           static_cast<uint32_t>(frame.CodeCount()));
  return true;
}

bool ScriptFileCall(ScriptContext& context, std::string_view script_name) {
  ScriptFileLoad(*ScriptFramePush(context), script_name);
  return true;
}

}  // namespace tarn
