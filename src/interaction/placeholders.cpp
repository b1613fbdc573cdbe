#include "interaction/history.h"
#include "platform/win_constants.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "sound/volume_dialog.h"

namespace tarn {

// Replaced by the history; the ring does not exist yet.
void HistoryClear(ScriptContext&) {}
bool HistoryEntryRecord(ScriptContext&, int32_t, const int32_t*) {
  return true;
}
// An empty ring shows nothing.
void HistoryModeRun(ScriptContext&) {}
std::vector<HistoryEntryStored> HistoryRingEntriesGet(ScriptContext&) {
  return {};
}
void HistoryRingRestore(ScriptContext&, std::vector<HistoryEntryStored>) {}

// Replaced by the game window's menus. Until then only what start-up and shut-down need: the
// two screen-mode commands, Alt+Enter, the volume dialog, and the end of the message loop
// when the window goes.
intptr_t GameWindowProc(GameWindow& window, WindowHandle handle, uint32_t message, uintptr_t wparam,
                        intptr_t lparam) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  switch (message) {
    case WM_DESTROY:
      environment.quit_request = 1;
      QuitMessagePost(0);
      break;
    case WM_COMMAND:
      if (LowWord(uint32_t(wparam)) == kMenuFullScreen && !environment.full_screen) {
        WindowFullScreenSet(window, true);
        return 0;
      }
      if (LowWord(uint32_t(wparam)) == kMenuWindowMode && environment.full_screen) {
        WindowFullScreenSet(window, false);
        return 0;
      }
      break;
    case MsgVolumeDialog:
      VolumeDialogRun();
      break;
    case WM_SYSKEYUP:
      if (wparam == VK_RETURN && !window.movie_playing) {
        WindowFullScreenSet(window, !environment.full_screen);
        return 0;
      }
      break;
    default:
      break;
  }
  return window.BaseWindowProc(handle, message, wparam, lparam);
}

}  // namespace tarn
