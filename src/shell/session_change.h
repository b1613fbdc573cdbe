#pragma once

// What the game does when the desktop session is locked or unlocked, or its console is
// disconnected or connected: sounds fade out and the CD stops, then they play again.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// The process's session-change state.
struct SessionChangeState {
  uint8_t paused = 0;
  uint8_t console_disconnected = 0;
  int32_t cd_track = 0;  // the track that played when the session went away, 0 = none
};

SessionChangeState& SessionChangeStateGet();

// One event (WTS_SESSION_LOCK, WTS_SESSION_UNLOCK, WTS_CONSOLE_DISCONNECT, WTS_CONSOLE_CONNECT),
// on the UI thread. The sounds are those of the running context; with none (null) only the
// state and the CD change.
void SessionChangeHandle(ScriptContext* context, uint32_t event);

}  // namespace tarn
