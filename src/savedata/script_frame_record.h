#pragma once

// The record of one script frame with its script and value cells inside a save file's
// interpreter state.

#include <cstdint>

#include "savedata/save_file_builder.h"
#include "shell/byte_reader.h"

namespace tarn {

struct ScriptContext;
struct ScriptFrame;

// One frame record that passed its checks.
struct ScriptFrameStored {};

// Appends the frame's record; false when nothing was written.
bool ScriptStateWrite(SaveFileBuilder& out, ScriptContext& context, const ScriptFrame& frame);
// Checks the record at `offset`, all inside [section_start, section_end); `next` is the stored
// offset of the following frame record.
bool ScriptStateParse(const ByteReader& file, uint64_t offset, uint64_t section_start,
                      uint64_t section_end, ScriptFrameStored& out, uint64_t& next);
// Into a frame just pushed.
void ScriptStateRead(ScriptContext& context, ScriptFrame& frame, const ScriptFrameStored& stored);

}  // namespace tarn
