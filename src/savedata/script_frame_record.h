#pragma once

// The record of one script frame inside a save file's interpreter state: the 80-byte record,
// the script's name, code words, token table and pool, and the value cells.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "savedata/save_file_builder.h"
#include "savedata/save_record.h"
#include "script/compiled_script.h"
#include "script/script_value.h"
#include "shell/byte_reader.h"

namespace tarn {

struct ScriptContext;
struct ScriptFrame;

inline constexpr uint32_t kScriptFrameRecordSize = 80;
inline constexpr uint32_t kValueCellRecordSize = 12;

using ScriptFrameRecord = SaveRecord<kScriptFrameRecordSize>;

// Field offsets of the frame record.
namespace frame_field {
inline constexpr size_t kSize = 0;
inline constexpr size_t kNext = 4;
inline constexpr size_t kNameOffset = 8;
inline constexpr size_t kNameLength = 12;
inline constexpr size_t kCodeOffset = 16;
inline constexpr size_t kCodeCount = 20;
inline constexpr size_t kTokenOffset = 24;
inline constexpr size_t kTokenCount = 28;
inline constexpr size_t kPoolOffset = 32;
inline constexpr size_t kPoolSize = 36;
inline constexpr size_t kPc = 40;
inline constexpr size_t kNextPc = 44;
inline constexpr size_t kPendingTarget = 48;
inline constexpr size_t kPending = 52;
inline constexpr size_t kWaitSkipPolicy = 56;
inline constexpr size_t kSubMenuAllowed = 60;
inline constexpr size_t kCellOffset = 64;
inline constexpr size_t kCellCount = 68;
inline constexpr size_t kSelectIdSet = 72;
inline constexpr size_t kSelectId = 76;
}  // namespace frame_field

// One frame record that passed its checks.
struct ScriptFrameStored {
  ScriptFrameRecord record;
  std::string name;
  // Present when the save holds the script itself.
  std::optional<CompiledScript> script;
  std::vector<ScriptValue> cells;
};

// Appends the frame's record; false when nothing was written.
bool ScriptStateWrite(SaveFileBuilder& out, ScriptContext& context, const ScriptFrame& frame);
// Checks the record at `offset`, all inside [section_start, section_end); `next` is the stored
// offset of the following frame record.
bool ScriptStateParse(const ByteReader& file, uint64_t offset, uint64_t section_start,
                      uint64_t section_end, ScriptFrameStored& out, uint64_t& next);
// Into a frame just pushed.
void ScriptStateRead(ScriptContext& context, ScriptFrame& frame, const ScriptFrameStored& stored);

}  // namespace tarn
