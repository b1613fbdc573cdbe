#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/cd_player.h"
#include "sound/restart_fade.h"
#include "transitions/transition.h"

namespace tarn {

namespace {

constexpr int32_t kLoadTransitionType = 1;
constexpr int32_t kTransitionDefaultDuration = -1;
constexpr uint32_t kRestartFadeWaitMs = 700;

// The slot is checked whole while the frames still stand: a damaged one is refused with its
// box, the request is dropped and the script goes on.
std::unique_ptr<SaveFile> LoadCheck(SystemEnvironment& environment) {
  bool missing = false;
  auto file = SaveDataSlotParse(environment.load_slot, &missing);
  if (file == nullptr) {
    if (!missing) SaveDataDamagedShow(SaveDataFileNameMake(environment.load_slot));
    environment.load_request = 0;
  }
  return file;
}

// The saved state comes back with the screen held, then shows through a transition unless the
// save was taken between DrawStop and DrawStart.
void LoadPerform(ScriptContext& context, SystemEnvironment& environment, const SaveFile& file) {
  GameWindow& window = GameWindowGet();
  window.drawing_held = 1;
  SaveDataRead(SaveDataFileNameMake(environment.load_slot), context, file);
  environment.load_request = 0;
  if (context.draw_stop_pending == 0) {
    TransitionRun(window, kLoadTransitionType, kTransitionDefaultDuration, nullptr);
  }
  if (context.cd_track != 0) {
    CdPlay(context.cd_track, context.cd_play_mode);
  } else {
    CdStop();
  }
}

void RestartSoundsEnd(ScriptContext& context) {
  SoundManagerFadeOutAll(context);
  Sleep(kRestartFadeWaitMs);
  SoundManagerDeleteAll(context);
}

}  // namespace

bool ScriptFrameListRun(ScriptContext& context) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  std::unique_ptr<SaveFile> loading;
  for (;;) {
    if (loading == nullptr && environment.load_request == 1) loading = LoadCheck(environment);
    if (loading != nullptr) {
      LoadPerform(context, environment, *loading);
      loading.reset();
    }
    while (context.current_frame != nullptr) {
      ScriptFrame* frame = context.current_frame;
      ScriptExecute(context);
      if (environment.load_request == 1 && (loading = LoadCheck(environment)) != nullptr) {
        ScriptContextFramesClear(context);
        break;
      }
      if (environment.restart_request == 1) {
        ScriptContextFramesClear(context);
        RestartSoundsEnd(context);
        break;
      }
      // When its last instruction pushed a frame, the finished frame goes beneath the new one,
      // which then returns to its caller.
      if (ScriptFrameInList(context, frame) && frame->pc >= frame->CodeCount()) {
        ScriptFrameRemove(context, frame);
      }
      if (environment.quit_request == 1) return false;
    }
    if (loading == nullptr && environment.load_request != 1) return true;
  }
}

}  // namespace tarn
