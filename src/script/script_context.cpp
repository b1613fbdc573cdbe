#include "script/script_context.h"

#include "interaction/history.h"

namespace tarn {

ScriptContext::ScriptContext() {
  ScriptContextInit(*this);
}

ScriptContext::~ScriptContext() {
  ScriptContextFramesClear(*this);
  HistoryClear(*this);
}

void ScriptContextInit(ScriptContext& context) {
  HistoryClear(context);
  context.select_transition_type = kSelectTransitionTypeDefault;
  context.select_transition_parameter = kSelectTransitionParameterDefault;
  context.key_wait_icon_shown = 0;
  context.forced_skip = 0;
}

void ScriptContextFramesClear(ScriptContext& context) {
  while (context.current_frame != nullptr) ScriptFrameRemove(context, context.current_frame);
}

}  // namespace tarn
