#include "script/script_frame.h"

#include <memory>

#include "script/script_context.h"

namespace tarn {

ScriptFrame* ScriptFramePush(ScriptContext& context) {
  // The context owns its frames through the links; ScriptFrameRemove gives them back.
  auto frame = std::make_unique<ScriptFrame>();
  ScriptFrame* below = context.current_frame;
  if (below != nullptr) {
    frame->wait_skip_policy = below->wait_skip_policy;
    frame->sub_menu_allowed = below->sub_menu_allowed;
    frame->system_script = below->system_script;
    frame->below = below;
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
  for (const ScriptFrame* f = context.current_frame; f != nullptr; f = f->below) {
    if (f == frame) return true;
  }
  return false;
}

bool ScriptFrameRemove(ScriptContext& context, ScriptFrame* frame) {
  if (frame == nullptr || !ScriptFrameInList(context, frame)) return false;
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
  frame.script = CompiledScript{};
  frame.value_cells.clear();
  frame.pc = 0;
  frame.next_pc = 0;
  frame.output_positions.fill(0);
  frame.select_id = 0;
  frame.select_id_set = 0;
}

}  // namespace tarn
