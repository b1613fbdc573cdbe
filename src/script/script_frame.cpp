/*
 * Keeps a context's running scripts as a doubly linked stack and gives bounded reads of one
 * frame's code words, tokens and value cells. A push links a new frame above the current one and
 * makes it current; a removal joins the neighbours, moves the context's two end links if they
 * pointed at the frame, then frees it. The block reader goes from code word to token to pool
 * integer, and each of these steps can fail on its own.
 */
#include "script/script_frame.h"

#include <memory>

#include "script/script_context.h"

namespace tarn {

bool ScriptFrame::CodeWordAt(int64_t position, uint32_t& word) const {
  const auto& code = script.Code();
  if (position < 0 || static_cast<uint64_t>(position) >= code.size()) return false;
  word = code[static_cast<size_t>(position)];
  return true;
}

const ScriptToken* ScriptFrame::CodeTokenAt(int64_t position) const {
  uint32_t word = 0;
  return CodeWordAt(position, word) ? TokenAt(word) : nullptr;
}

const char* ScriptFrame::TokenNameGet(const ScriptToken& token) const {
  return PoolTextAt(token.name);
}

bool ScriptFrame::TokenNameIs(const ScriptToken& token, std::string_view name) const {
  const char* own = TokenNameGet(token);
  // The pool text is measured up to its NUL, and a token without a name matches nothing, not even
  // an empty text.
  return own != nullptr && name == own;
}

ScriptValue* ScriptFrame::ValueCellAt(uint32_t index) {
  return value_cells.At(index);
}

bool ScriptFrame::BlockEndGet(int64_t position, int32_t& end) const {
  const ScriptToken* brace = CodeTokenAt(position);
  int32_t slot = kScriptWordUnresolved;
  // Each test guards the next one, and end is written only when all of them pass, so a caller's
  // value survives a failure.
  if (brace == nullptr || !TokenNameIs(*brace, "{") || !PoolIntegerGet(brace->value, slot) ||
      slot < 0) {
    return false;
  }
  end = slot;
  return true;
}

ScriptFrame* ScriptFramePush(ScriptContext& context) {
  // The context owns its frames through the links; ScriptFrameRemove gives them back.
  auto frame = std::make_unique<ScriptFrame>();
  ScriptFrame* below = context.current_frame;
  if (below != nullptr) {
    frame->wait_skip_policy = below->wait_skip_policy;
    frame->sub_menu_allowed = below->sub_menu_allowed;
    frame->system_script = below->system_script;
    frame->below = below;
    // A frame already above is kept: the new one goes between it and below.
    frame->above = below->above;
    if (below->above != nullptr) below->above->below = frame.get();
    below->above = frame.get();
  } else {
    context.first_frame = frame.get();
  }
  context.current_frame = frame.get();
  return frame.release();
}

bool ScriptFrameInList(const ScriptContext& context, const ScriptFrame* frame) {
  // Only addresses are compared, so the frame asked about is never read. A frame above the current
  // one is not found.
  for (const ScriptFrame* f = context.current_frame; f != nullptr; f = f->below) {
    if (f == frame) return true;
  }
  return false;
}

bool ScriptFrameRemove(ScriptContext& context, ScriptFrame* frame) {
  if (frame == nullptr || !ScriptFrameInList(context, frame)) return false;
  // Holds the frame until the return, so the unlinking and clearing below still work on live
  // memory.
  std::unique_ptr<ScriptFrame> owned(frame);
  if (frame->below != nullptr) frame->below->above = frame->above;
  if (frame->above != nullptr) frame->above->below = frame->below;
  if (context.current_frame == frame) context.current_frame = frame->below;
  if (context.first_frame == frame) context.first_frame = frame->above;
  ScriptFrameClear(*frame);
  return true;
}

void ScriptFrameClear(ScriptFrame& frame) {
  frame.script_name.clear();
  frame.script = FrameScript{};
  frame.label_index.reset();
  frame.value_cells.clear();
  frame.pc = 0;
  frame.next_pc = 0;
  frame.output_positions.fill(0);
  frame.select_id = 0;
  frame.select_id_set = 0;
}

}  // namespace tarn
