#pragma once

// Session changes of the desktop: logind tells a session over the system bus that it was locked
// or unlocked (Lock, Unlock) and when it stops or starts being the active one on its seat (the
// Active property). Each change is posted to a window as WM_WTSSESSION_CHANGE with the event
// code (WTS_SESSION_LOCK, WTS_SESSION_UNLOCK, WTS_CONSOLE_DISCONNECT, WTS_CONSOLE_CONNECT) as the
// first parameter. Without a system bus, or outside a logind session, nothing happens.

#include "platform/window_system.h"

namespace tarn {

// Starts listening for the session this process runs in; false when there is nothing to hear.
// A second call replaces the first.
bool SessionNotificationRegister(WindowHandle window);
// Stops listening (nothing when not listening).
void SessionNotificationUnregister();

}  // namespace tarn
