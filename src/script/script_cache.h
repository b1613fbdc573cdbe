#pragma once

// Scripts compiled once: calls and jumps into a script load it again and again, and reading
// and compiling a long scenario at every call would take most of its time. An entry is known
// by where its file lies and what it looks like (size and last write of a plain file, place
// of an archive entry), so an edited file is compiled again.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "script/compiled_script.h"

namespace tarn {

// Each label's first Word token, as the label search finds it.
using ScriptLabelIndex = std::unordered_map<std::string, int32_t>;

struct CachedScript {
  CompiledScript script;
  std::shared_ptr<const ScriptLabelIndex> labels;
  // ScriptCellsApart; the command rows are kept only then.
  bool cells_apart = false;
};

// The identity of the file the name finds; nullopt when it cannot be told (a disc's archive,
// or no file), and such a script is not kept.
std::optional<std::string> ScriptFileIdentity(std::string_view script_name);
std::shared_ptr<const CachedScript> ScriptCacheFind(const std::string& identity);
// A script made ready for frames to share: its label index built, its cells told apart.
std::shared_ptr<const CachedScript> CachedScriptMake(CompiledScript script);
// Keeps the script made ready; returns what is kept.
std::shared_ptr<const CachedScript> ScriptCacheStore(const std::string& identity,
                                                     CompiledScript script);
// Test seam and memory bound: forgets every entry.
void ScriptCacheClear();

ScriptLabelIndex ScriptLabelIndexBuild(const CompiledScript& script);

}  // namespace tarn
