#pragma once

// Popup menus: items with the ids and texts of the Windows resources, drawn as ImGui widgets
// over the owner window. Items may be changed from any thread (the slot-menu refresher renames
// the slots while the game runs).
//
// Every tracked menu writes to stderr where it opens, in the owner's client coordinates, and
// which of its edges is at the point:
//   popupmenuat<TAB>X<TAB>Y<TAB>left|right
// then one line per item, a submenu's items after its own line:
//   menuitem<TAB>ID<TAB>STATE<TAB>TEXT
// (STATE "-", "checked", "grayed" or "checked,grayed"; TEXT escaped as in the messagebox line),
// then popupmenu<TAB>ANSWER (the id picked, or "none").
// Test seam: when TARN_POPUPMENU is set, or nothing can be shown, no menu shows: the next word
// of its comma-separated queue is the pick (a grayed or unknown id, or no word left: none).

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/window_system.h"

namespace tarn {

class PopupMenu;

struct PopupMenuItem {
  int32_t id = 0;    // 0 for a submenu without one
  std::string text;  // CP932
  bool checked = false;
  bool grayed = false;
  PopupMenu* submenu = nullptr;
};

class PopupMenu {
 public:
  void ItemAppend(int32_t id, std::string_view text, PopupMenu* submenu = nullptr);
  // By command id, searching submenus too; false when no item has the id.
  bool ItemTextSet(int32_t id, std::string_view text);
  bool ItemCheck(int32_t id, bool checked);
  bool ItemGray(int32_t id, bool grayed);
  bool ItemSubmenuSet(int32_t id, PopupMenu* submenu);
  std::optional<std::string> ItemTextGet(int32_t id) const;
  std::optional<PopupMenuItem> ItemGet(int32_t id) const;
  int32_t ItemCount() const;
  // A copy of the items, for drawing.
  std::vector<PopupMenuItem> Items() const;

 private:
  template <typename Change>
  bool ItemChange(int32_t id, const Change& change);

  mutable std::mutex mutex_;
  std::vector<PopupMenuItem> items_;
};

// The menu's right edge is at the point (otherwise its left edge).
inline constexpr uint32_t TPM_RIGHTALIGN = 0x0008;

// UI thread, modal: sends WM_ENTERMENULOOP (1) and WM_INITMENUPOPUP (wParam the PopupMenu) for
// the menu and each submenu, shows the menu at a screen position while sends and posts are
// still served, sends WM_EXITMENULOOP, then posts WM_COMMAND with the id picked. False when
// nothing was picked.
bool PopupMenuTrack(PopupMenu* menu, WindowHandle owner, Point screen, uint32_t flags = 0);
// The mouse position on the screen as the window last saw it.
Point PopupMenuCursorPosition(WindowHandle window);
// Re-reads TARN_POPUPMENU as a fresh queue (tests change it between cases).
void PopupMenuQueueReset();

}  // namespace tarn
