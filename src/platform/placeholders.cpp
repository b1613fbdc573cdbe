#include "platform/popup_menu.h"

namespace tarn {

// Replaced by the game window's menus; no popup menu exists yet.
bool PopupMenuTrack(PopupMenu*, WindowHandle, Point) {
  return false;
}
Point PopupMenuCursorPosition(WindowHandle window) {
  return CursorScreenPositionGet(window);
}

}  // namespace tarn
