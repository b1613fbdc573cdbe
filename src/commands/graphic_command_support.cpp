/*
 * Carries a command's change to the window or into the frame clock, and reads arguments so that a
 * short list gives a default instead of an access past its end. Deleting a layer holds the render
 * lock from the lookup to the end.
 */
#include "commands/graphic_command_support.h"

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "interaction/mode_icon.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kTransitionModeSpeed = 0;

}  // namespace

void GraphicPresent(ScriptContext& context) {
  // Both conditions must hold to leave the drawing to a later frame; skipping without smooth skip
  // drawing still updates the window here.
  if (WaitSkipCheck(context) && SystemEnvironmentGet().skip_draw_smooth) return;
  WindowUpdateLocked(GameWindowGet());
}

void GraphicFrame() {
  FrameWait(FrameClockGet());
}

void GraphicFrameUnlessSpeed() {
  if (SystemEnvironmentGet().transition_mode != kTransitionModeSpeed) GraphicFrame();
}

const char* ArgumentText(ScriptArguments arguments, size_t index) {
  const char* text = index < arguments.size() ? arguments[index].TextGet() : nullptr;
  return text != nullptr ? text : "";
}

int32_t ArgumentInteger(ScriptArguments arguments, size_t index) {
  return index < arguments.size() ? arguments[index].IntegerGet() : 0;
}

void ContextLayerDelete(ScriptContext& context, int32_t number) {
  if (context.layer_manager == nullptr) return;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = GraphicLayerFind(*context.layer_manager, number);
  if (layer == nullptr) return;
  // Compared before the delete, while the address still belongs to this layer.
  if (context.text_window_layer == layer) context.text_window_layer = nullptr;
  GraphicLayerDelete(*context.layer_manager, number);
}

}  // namespace tarn
