#pragma once

// Popup menus (ImGui widgets with the item ids and texts of the Windows resources).

#include "platform/window_system.h"

namespace tarn {

class PopupMenu;

// Tracks the menu at a screen position; its command arrives as WM_COMMAND.
bool PopupMenuTrack(PopupMenu* menu, WindowHandle owner, Point screen);
// The mouse position on the screen as the window last saw it.
Point PopupMenuCursorPosition(WindowHandle window);

}  // namespace tarn
