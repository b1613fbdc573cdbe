/*
 * Turns a script frame into its stored record and back. Writing reserves the record, appends the
 * name, script sections and cells while noting their offsets, then puts the finished record over
 * the reserved bytes. Reading takes two steps: ScriptStateParse checks everything into a
 * ScriptFrameStored without touching a frame, and ScriptStateRead fills a frame from it without
 * repeating those checks, so it needs a result that parsing accepted. A script not taken from the
 * save is loaded by name, and the positions are then fitted to it.
 */
#include "savedata/script_frame_record.h"

#include <algorithm>

#include "savedata/read_text_store.h"
#include "savedata/save_text.h"
#include "script/compiled_script_file.h"
#include "script/script_file.h"
#include "script/script_frame.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

namespace ff = frame_field;

// Just the size word, which has to be readable before the record can tell its own length.
constexpr uint32_t kRecordSizeLeast = 4;
constexpr uint32_t kCellTextNuls = 2;

// Compares against the room left instead of adding, so no sum can wrap: with end 200, offset 190
// and size 20, 20 exceeds the 10 left. An empty range at end itself passes.
bool Inside(uint64_t start, uint64_t end, uint64_t offset, uint64_t size) {
  return offset >= start && offset <= end && size <= end - offset;
}

// Texts go to the output at once while the cell words are collected, so the texts come first and
// the 12-byte entries stay adjacent, as CellsParse steps through them.
void CellsWrite(SaveFileBuilder& out, const ScriptFrame& frame, ScriptFrameRecord& record) {
  std::vector<uint32_t> cells;
  cells.reserve(frame.value_cells.size() * 3);
  for (uint32_t i = 0; i < frame.value_cells.size(); ++i) {
    const ScriptValue& cell = frame.value_cells.Get(i);
    if (cell.kind == ScriptValueKind::Integer) {
      cells.insert(cells.end(), {1, uint32_t(cell.number), 0});
    } else if (cell.kind == ScriptValueKind::Text && cell.text) {
      const uint32_t offset = out.Offset();
      // The offset is taken before the text is appended; afterwards it would point behind it.
      cells.insert(cells.end(), {2, offset, out.Text(*cell.text, kCellTextNuls)});
    } else {
      // A text cell without text also becomes kind 0, which ScriptStateRead skips.
      cells.insert(cells.end(), {0, 0, 0});
    }
  }
  record.Put(ff::kCellOffset, out.Offset());
  record.Put(ff::kCellCount, uint32_t(frame.value_cells.size()));
  for (uint32_t word : cells) out.U32(word);
}

// Each offset is noted right before its section is appended, and counts are in words for code, in
// tokens for the table and in bytes for the pool.
void ScriptWrite(SaveFileBuilder& out, const FrameScript& script, ScriptFrameRecord& record) {
  record.Put(ff::kCodeOffset, out.Offset());
  record.Put(ff::kCodeCount, uint32_t(script.Code().size()));
  for (uint32_t word : script.Code()) out.U32(word);
  record.Put(ff::kTokenOffset, out.Offset());
  record.Put(ff::kTokenCount, uint32_t(script.TokenCount()));
  for (uint32_t i = 0; i < script.TokenCount(); ++i) {
    const ScriptToken& token = *script.TokenAt(i);
    out.U32(uint32_t(token.kind));
    out.U32(token.name);
    out.U32(token.value);
    // The cached command row would make two saves of one state differ; loads drop it anyway.
    out.U32(token.kind == ScriptTokenKind::Command ? 0 : token.extra);
  }
  record.Put(ff::kPoolOffset, out.Offset());
  const std::vector<uint8_t> pool = script.PoolBytes();
  record.Put(ff::kPoolSize, uint32_t(pool.size()));
  out.Bytes(pool);
}

bool CellsParse(const ByteReader& file, uint64_t start, uint64_t end,
                const ScriptFrameRecord& record, std::vector<ScriptValue>& cells) {
  const uint64_t offset = record.U32(ff::kCellOffset);
  const uint64_t count = record.U32(ff::kCellCount);
  // The 64-bit product cannot wrap, and the check comes before the resize, so a count is limited
  // by the section: 3 cells need 36 bytes.
  if (!Inside(start, end, offset, count * kValueCellRecordSize)) return false;
  cells.resize(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint64_t at = offset + i * kValueCellRecordSize;
    // The range check makes these dereferences valid as long as the section itself lies in the
    // file. A kind other than 1 or 2 is accepted and leaves the cell as resize made it.
    const uint32_t kind = *file.U32(at);
    if (kind == 1) {
      cells[i].kind = ScriptValueKind::Integer;
      cells[i].number = *file.I32(at + 4);
    } else if (kind == 2) {
      const uint32_t text = *file.U32(at + 4);
      const uint32_t length = *file.U32(at + 8);
      // A text cell holds its text, its NUL and one more.
      if (length < kCellTextNuls || !Inside(start, end, text, length) ||
          *file.U8(uint64_t(text) + length - 1) != 0 ||
          *file.U8(uint64_t(text) + length - 2) != 0) {
        return false;
      }
      cells[i].kind = ScriptValueKind::Text;
      // The text "AB" has length 4 with its two NULs; the text returned ends before the first one.
      cells[i].text = SaveTextAt(file, text, length);
    }
  }
  return true;
}

// An instruction start at or after `pc`, or the last one; 0 for empty code.
int32_t InstructionStartFrom(const ScriptFrame& frame, int32_t pc) {
  // Starts can only be found by walking from 0, because a command's length is known from its own
  // argument count.
  int64_t position = 0;
  int64_t last = 0;
  const int64_t count = frame.CodeCount();
  while (position < count) {
    if (position >= pc) return int32_t(position);
    last = position;
    const ScriptToken* token = frame.CodeTokenAt(position);
    uint32_t arguments = 0;
    if (token != nullptr && token->kind == ScriptTokenKind::Command &&
        frame.CodeWordAt(position + 1, arguments)) {
      // The command word, the count and the arguments: with 2 arguments the next start is 4 words
      // on, so a pc of 2 moves to 4. The 64-bit sum keeps a huge count from wrapping backwards.
      position += int64_t(arguments) + 2;
    } else {
      // Any other word counts as one, so the walk still reaches the end.
      position += 1;
    }
  }
  return int32_t(last);
}

// A reloaded script may have changed: pc goes to an instruction start, and what named places
// past the new code is brought inside it.
void PositionsFit(ScriptFrame& frame) {
  const ScriptToken* token = frame.CodeTokenAt(frame.pc);
  if (frame.pc < 0 || frame.pc >= frame.CodeCount() || token == nullptr ||
      token->kind != ScriptTokenKind::Command) {
    // A negative pc goes to 0, and one past the end goes to the last start.
    frame.pc = InstructionStartFrom(frame, frame.pc);
  }
  // Equal to the code count is allowed, and a negative value is kept because it ends the frame.
  if (frame.next_pc > frame.CodeCount()) frame.next_pc = frame.CodeCount();
  if (frame.pending_target >= uint32_t(frame.TokenCount())) frame.pending = 0;
}

}  // namespace

bool ScriptStateWrite(SaveFileBuilder& out, ScriptContext&, const ScriptFrame& frame) {
  const uint64_t at = out.Position();
  // Space is held first because the offsets in the record are known only after the data behind it
  // is appended.
  out.Zeros(kScriptFrameRecordSize);
  ScriptFrameRecord record;
  record.Put(ff::kSize, kScriptFrameRecordSize);
  // ScriptStateParse takes a zero offset with a zero length as no name.
  if (!frame.script_name.empty()) {
    record.Put(ff::kNameOffset, out.Offset());
    record.Put(ff::kNameLength, out.Text(frame.script_name));
  }
  // Cells are written in either case, since they hold the frame's state and cannot be recovered
  // from the script's file.
  if (!SystemEnvironmentGet().save_files_without_script_data) {
    ScriptWrite(out, frame.script, record);
  }
  CellsWrite(out, frame, record);
  record.PutI32(ff::kPc, frame.pc);
  record.PutI32(ff::kNextPc, frame.next_pc);
  record.Put(ff::kPendingTarget, frame.pending_target);
  record.PutU8(ff::kPending, frame.pending);
  record.PutI32(ff::kWaitSkipPolicy, frame.wait_skip_policy);
  record.Put(ff::kSubMenuAllowed, frame.sub_menu_allowed ? 1 : 0);
  record.Put(ff::kSelectIdSet, frame.select_id_set ? 1 : 0);
  record.PutI32(ff::kSelectId, frame.select_id);
  // Taken after the name, script and cells, so it lies past everything appended for this frame.
  record.Put(ff::kNext, out.Offset());
  out.PutBytes(at, record.bytes);
  return true;
}

bool ScriptStateParse(const ByteReader& file, uint64_t offset, uint64_t section_start,
                      uint64_t section_end, ScriptFrameStored& out, uint64_t& next) {
  const uint64_t start = section_start, end = section_end;
  // Relies on offset being no greater than section_end, as the subtraction is unsigned.
  if (end - offset < kRecordSizeLeast) return false;
  const uint32_t size = *file.U32(offset);
  if (size < kRecordSizeLeast || size > end - offset) return false;
  // A longer record is accepted but just its first 80 bytes are loaded; a shorter one supplies the
  // bytes it has.
  out.record.Load(*file.Bytes(offset, std::min(size, kScriptFrameRecordSize)));
  const ScriptFrameRecord& r = out.record;
  next = r.U32(ff::kNext);
  const uint32_t name = r.U32(ff::kNameOffset);
  const uint32_t name_length = r.U32(ff::kNameLength);
  if (name != 0 || name_length != 0) {
    if (!Inside(start, end, name, name_length)) return false;
    auto text = SaveTextAt(file, name, name_length);
    if (!text) return false;
    out.name = std::move(*text);
  }
  if (!CellsParse(file, start, end, r, out.cells)) return false;
  const CompiledScriptSections sections{r.U32(ff::kCodeOffset),  r.U32(ff::kCodeCount),
                                        r.U32(ff::kTokenOffset), r.U32(ff::kTokenCount),
                                        r.U32(ff::kPoolOffset),  r.U32(ff::kPoolSize),
                                        r.U32(ff::kCellCount)};
  // One empty section is enough to treat the script as not stored: out.script stays empty while
  // name and cells are kept.
  if (sections.code_count == 0 || sections.token_count == 0 || sections.pool_size == 0) {
    return true;  // loaded again from its file
  }
  // Code, tokens and pool are run: they pass the checks of a ".tns" load, inside the section.
  if (!Inside(start, end, sections.code_offset, uint64_t(sections.code_count) * 4) ||
      !Inside(start, end, sections.token_offset,
              uint64_t(sections.token_count) * kScriptTokenSize) ||
      !Inside(start, end, sections.pool_offset, sections.pool_size) ||
      !CompiledScriptSectionsRead(*file.Bytes(0, file.size()), sections, out.script.emplace())) {
    return false;
  }
  // Signed and wide, so a negative pc is compared as negative and a large count does not turn
  // negative. A pc equal to the count, one past the last word, is accepted.
  const int64_t code = sections.code_count;
  const int32_t pc = r.I32(ff::kPc);
  const int32_t next_pc = r.I32(ff::kNextPc);
  // A negative next pc ends the frame.
  if (pc < 0 || pc > code || next_pc > code) return false;
  if (r.U8(ff::kPending) && r.U32(ff::kPendingTarget) >= sections.token_count) return false;
  return true;
}

void ScriptStateRead(ScriptContext&, ScriptFrame& frame, const ScriptFrameStored& stored) {
  const ScriptFrameRecord& r = stored.record;
  // The record has no field for this, so it is carried over the clear by hand.
  const uint8_t system_script = frame.system_script;
  ScriptFrameClear(frame);
  // The setting wins over the save: when it is on, even a stored script is ignored and loaded by
  // name.
  const bool copied = !SystemEnvironmentGet().save_files_without_script_data && stored.script;
  if (copied) {
    frame.script = FrameScript(*stored.script);
    frame.script_name = stored.name;
    frame.value_cells.resize(stored.cells.size());
  } else {
    ScriptFileLoad(frame, stored.name);
  }
  // A freshly loaded script may have fewer cells than were stored; the rest is dropped.
  for (uint32_t i = 0; i < stored.cells.size(); ++i) {
    ScriptValue* cell = frame.value_cells.At(i);
    if (cell == nullptr) break;
    // Empty stored cells leave the value the frame already has.
    if (stored.cells[i].kind != ScriptValueKind::None) *cell = stored.cells[i];
  }
  frame.pc = r.I32(ff::kPc);
  frame.next_pc = r.I32(ff::kNextPc);
  frame.pending_target = r.U32(ff::kPendingTarget);
  frame.pending = r.U8(ff::kPending);
  frame.wait_skip_policy = r.I32(ff::kWaitSkipPolicy);
  frame.sub_menu_allowed = r.U32(ff::kSubMenuAllowed) != 0;
  frame.select_id = r.I32(ff::kSelectId);
  frame.select_id_set = r.U32(ff::kSelectIdSet) != 0;
  frame.system_script = system_script;
  // A copied script had its positions checked against the same code in ScriptStateParse.
  if (!copied) PositionsFit(frame);
  // Comes last because the block is looked up by the final script name and code count.
  frame.read_marks =
      ReadTextStoreBlockGet(ReadTextStoreGet(), frame.script_name, uint32_t(frame.CodeCount()));
}

}  // namespace tarn
