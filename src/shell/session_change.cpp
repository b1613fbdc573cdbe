#include "shell/session_change.h"

#include <algorithm>
#include <vector>

#include "platform/win_constants.h"
#include "script/script_context.h"
#include "shell/system_environment.h"
#include "sound/cd_player.h"
#include "sound/sound_lock.h"
#include "sound/sound_silenced.h"

namespace tarn {

namespace {

constexpr int32_t kSessionStopFadeMs = 1000;

// Each sound in list order, found again by its id: a fade lets go of the sound lock while it
// waits, and a sound deleted meanwhile is passed over rather than touched.
template <typename Action>
void SoundsEach(ScriptContext& context, Action action) {
  SoundLockGuard guard(SoundLock());
  std::vector<int32_t> ids;
  for (const auto& sound : context.sound_manager.Sounds()) ids.push_back(sound->id);
  for (int32_t id : ids) {
    if (SoundObject* sound = context.sound_manager.SoundFind(id)) action(*sound);
  }
}

void SessionLeave(ScriptContext* context, SessionChangeState& state) {
  if (state.paused != 0) return;
  state.paused = 1;
  state.cd_track = context != nullptr ? context->cd_track : 0;
  if (context != nullptr) {
    SoundsEach(*context, [](SoundObject& sound) {
      if (sound.playing != 1) return;
      // A looping sound stays marked as playing, so that it is started again on return.
      if (sound.loop != 0) {
        sound.SuspendToFade();
      } else {
        sound.StopToFade(kSessionStopFadeMs);
      }
    });
  }
  if (state.cd_track != 0) CdStop();
}

void SessionReturn(ScriptContext* context, SessionChangeState& state, bool unlock) {
  if (state.paused == 0) return;
  state.paused = 0;
  if (state.cd_track != 0) CdPlay(state.cd_track, context != nullptr ? context->cd_play_mode : 0);
  if (context == nullptr) return;
  SoundsEach(*context, [unlock](SoundObject& sound) {
    if (sound.loop != 0 && sound.playing == 1 && !SoundSilenced(sound.id)) {
      if (unlock) sound.VolumeSet(sound.saved_volume);
      sound.Play(true);
    } else {
      sound.playing = 0;
    }
  });
}

}  // namespace

SessionChangeState& SessionChangeStateGet() {
  static SessionChangeState state;
  return state;
}

void SessionChangeHandle(ScriptContext* context, uint32_t event) {
  SessionChangeState& state = SessionChangeStateGet();
  switch (event) {
    case WTS_CONSOLE_DISCONNECT:
      state.console_disconnected = 1;
      SessionLeave(context, state);
      break;
    case WTS_SESSION_LOCK:
      SessionLeave(context, state);
      break;
    case WTS_CONSOLE_CONNECT:
      state.console_disconnected = 0;
      SessionReturn(context, state, false);
      break;
    case WTS_SESSION_UNLOCK:
      if (state.console_disconnected == 0) SessionReturn(context, state, true);
      break;
    default:
      break;
  }
}

}  // namespace tarn
