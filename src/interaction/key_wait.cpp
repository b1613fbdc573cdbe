#include "interaction/key_wait.h"

#include "interaction/reading_mode.h"
#include "platform/sync.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr uint32_t kKeyWaitPollMs = 10;

}  // namespace

void KeyWaitRun(ScriptContext&) {
  GameWindow& window = GameWindowGet();
  SystemEnvironment& environment = SystemEnvironmentGet();
  // The click that finished the line must not also end this wait.
  PendingInputConsume(window);
  while (!SystemRequestPending(environment) && !window.decide_key.Fresh() &&
         !window.left_button.Fresh()) {
    Sleep(kKeyWaitPollMs);
  }
  PendingInputConsume(window);
  environment.auto_mode_char_wait_sum = 0;
}

std::unique_ptr<ScriptValue> CommandKeyWait(ScriptContext& context, ScriptArguments) {
  KeyWaitRun(context);
  return nullptr;
}

}  // namespace tarn
