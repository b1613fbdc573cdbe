/*
 * Decides whether a waiting command may be cut short, from the reading modes, fresh input and held
 * skip keys, and discards input that is already dealt with.
 */
#include "interaction/reading_mode.h"

#include "platform/window_system.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

bool SkipCondition(ScriptContext& context, const ScriptFrame& frame) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  if (environment.skip_mode != 0) return true;
  // Read-skip passes a wait only where the context's read mark is set; plain skip mode above needs
  // no mark.
  if (environment.read_skip_mode != 0 && context.read_mark != 0) return true;
  if (window.decide_key.Fresh() || window.left_button.Fresh()) return true;
  if (context.sub_menu_script_name.has_value() && frame.sub_menu_allowed == 1 &&
      window.right_button.Fresh()) {
    return true;
  }
  // Skip keys count while held down, so focus is required: keys held for another window must not
  // skip.
  return WindowHasFocus(window.handle) && KeyListDown(environment.KeyInSkipKeys);
}

}  // namespace

bool WaitSkipCheck(ScriptContext& context) {
  const ScriptFrame* frame = context.current_frame;
  // Policy 0 never skips; 1 and 2 skip on the same conditions.
  if (frame == nullptr || frame->wait_skip_policy == 0) return false;
  return SkipCondition(context, *frame);
}

void PendingInputConsume(Window& window) {
  window.decide_key.Consume();
  window.window_erase_key.Consume();
  window.left_button.Consume();
  window.right_button.Consume();
}

}  // namespace tarn
