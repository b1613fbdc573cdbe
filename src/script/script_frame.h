#pragma once

// One running script. Frames form a stack as a doubly linked list held by the ScriptContext;
// only the current (top) frame runs.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "script/frame_script.h"
#include "script/script_cache.h"
#include "script/script_value.h"
#include "script/script_value_cells.h"

namespace tarn {

struct ScriptContext;

inline constexpr int kScriptOutputPositionCount = 16;

struct ScriptFrame {
  ScriptFrame* below = nullptr;
  ScriptFrame* above = nullptr;
  std::string script_name;
  int32_t pc = 0;
  int32_t next_pc = 0;
  // Code words, token table, pool and the value-cell count of the loaded script.
  FrameScript script;
  ScriptValueCells value_cells;
  int32_t select_id = 0;
  uint32_t select_id_set = 0;
  // Whether SelectID ever gave this frame an id (SelectID answers -1 until then).
  uint8_t select_id_given = 0;
  uint32_t pending_target = 0;
  uint8_t pending = 0;
  std::array<int32_t, kScriptOutputPositionCount> output_positions{};
  int32_t wait_skip_policy = 0;
  uint8_t sub_menu_allowed = 0;
  uint8_t system_script = 0;
  // The script's labels when it was loaded from a file (null: the search scans the tokens).
  std::shared_ptr<const ScriptLabelIndex> label_index;
  // One byte per code word, owned by the ReadTextStore; null when the frame has none.
  uint8_t* read_marks = nullptr;

  // Where the code ends for the executor: the whole code, or while a choice's interrupt block
  // runs, the block's "}" (code_limit >= 0).
  int32_t code_limit = -1;

  // Sizes are checked to fit i32 when a script is loaded.
  int32_t CodeCount() const {
    const int32_t size = static_cast<int32_t>(script.Code().size());
    return code_limit >= 0 && code_limit < size ? code_limit : size;
  }
  int32_t TokenCount() const { return static_cast<int32_t>(script.TokenCount()); }
  int32_t ValueCellCount() const { return static_cast<int32_t>(value_cells.size()); }

  // Bounded access: a file may name any index or offset, and what lies outside the script is
  // nothing (null, or false).
  const ScriptToken* TokenAt(uint32_t index) const { return script.TokenAt(index); }
  // The token named by the code word at `position`.
  const ScriptToken* CodeTokenAt(int64_t position) const;
  bool CodeWordAt(int64_t position, uint32_t& word) const;
  // A NUL-terminated text that starts at the pool offset and ends inside the pool.
  const char* PoolTextAt(uint32_t offset) const { return script.PoolTextAt(offset); }
  bool PoolIntegerGet(uint32_t offset, int32_t& number) const {
    return script.PoolIntegerGet(offset, number);
  }
  // The token's name, null when it has none inside the pool.
  const char* TokenNameGet(const ScriptToken& token) const;
  // Whether the token's name equals the text.
  bool TokenNameIs(const ScriptToken& token, std::string_view name) const;
  ScriptValue* ValueCellAt(uint32_t index);
  // Where the "{" at `position` leads: past its block (its "}", or the "{" of its else block).
  // False when there is no "{" there or the compiler found no end for it.
  bool BlockEndGet(int64_t position, int32_t& end) const;
};

// A zeroed frame linked above the current one (or as the only one), made current; it takes
// the wait-skip policy, sub-menu-allowed and system-script flags of the frame below.
ScriptFrame* ScriptFramePush(ScriptContext& context);
// False when the frame is not in the list (searched from the current frame down); else
// unlinks, clears and frees it.
bool ScriptFrameRemove(ScriptContext& context, ScriptFrame* frame);
// Frees name, code, tokens, pool and cells and zeroes the counters; the read marks stay (the
// ReadTextStore owns them).
void ScriptFrameClear(ScriptFrame& frame);
// Whether the frame is in the list, searched from the current frame down.
bool ScriptFrameInList(const ScriptContext& context, const ScriptFrame* frame);

}  // namespace tarn
