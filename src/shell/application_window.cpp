/*
 * Serves requests that arrive as messages to the hidden window, and turns that window's own
 * destruction into the end of the message loop. Window objects travel as pointers in lparam, and
 * the two write messages answer 1 for success and 0 for failure, so the sender reads the outcome
 * from the message's return value.
 */
#include "shell/application_window.h"

#include "platform/win_constants.h"
#include "savedata/read_text_store.h"
#include "savedata/system_data.h"
#include "shell/game_thread.h"
#include "shell/session_change.h"
#include "shell/system_environment.h"
#include "shell/window.h"
#include "shell/window_messages.h"
#include "sound/movie_player.h"

namespace tarn {

std::unique_ptr<ApplicationWindow> ApplicationWindowCreate() {
  // Registration comes first because window creation finds the class by its name.
  WindowClassRegister({kApplicationWindowClassName, ApplicationWindowProc});
  WindowCreateParams params;
  params.class_name = kApplicationWindowClassName;
  params.style = WS_POPUP;
  auto window = std::make_unique<ApplicationWindow>();
  window->handle = WindowHandleCreate(params);
  if (window->handle == kNoWindow) return nullptr;
  return window;
}

intptr_t ApplicationWindowProc(WindowHandle window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  switch (message) {
    case MsgWindowCreate:
      reinterpret_cast<Window*>(lparam)->WindowCreate();
      return 0;
    case MsgWindowDestroy:
      reinterpret_cast<Window*>(lparam)->WindowDestroy();
      return 0;
    case MsgMovieOpen:
      MovieSystemOpen();
      return 0;
    case MsgMovieClose:
      MovieSystemClose();
      return 0;
    case MsgSystemDataWrite:
      return SystemDataFileWrite(environment) ? 1 : 0;
    case MsgAlreadyDataWrite:
      return ReadTextStoreWrite(ReadTextStoreGet()) ? 1 : 0;
    case WM_DESTROY:
      // Only the GameThread's own end counts, not the platform destroying the window at
      // shut-down. The two files are written once, by the end of WinMain.
      if (WindowIsBeingDestroyed(window)) return 0;
      // Set before the quit message is posted, so the request is already visible when the message
      // loop ends.
      environment.closing_request = 1;
      QuitMessagePost(0);
      return 0;
    case WM_WTSSESSION_CHANGE:
      SessionChangeHandle(RunningContextGet(), uint32_t(wparam));
      // The default handling still runs after the session change was dealt with.
      return DefaultWindowProc(window, message, wparam, lparam);
    default:
      return DefaultWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace tarn
