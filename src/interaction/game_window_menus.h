#pragma once

// The game window's popup menu with its save-slot, load-slot and font submenus, and the thread
// that keeps the slot menus' dates and titles up to date.

#include <array>
#include <cstdint>
#include <string>

#include "platform/directory_watcher.h"
#include "platform/popup_menu.h"
#include "shell/worker_thread.h"

namespace tarn {

class GameWindow;

// Menu item ids.
inline constexpr int32_t kMenuQuit = 40010;
inline constexpr int32_t kMenuTextSpeedSlow = 40012;
inline constexpr int32_t kMenuTextSpeedNormal = 40013;
inline constexpr int32_t kMenuTextSpeedFast = 40014;
inline constexpr int32_t kMenuTextSpeedNoWait = 40015;
inline constexpr int32_t kMenuSkipMode = 40016;
inline constexpr int32_t kMenuEffectsQuality = 40019;
inline constexpr int32_t kMenuEffectsNormal = 40020;
inline constexpr int32_t kMenuEffectsSpeed = 40021;
inline constexpr int32_t kMenuReturnToTitle = 40023;
inline constexpr int32_t kMenuReadSkipMode = 40024;
inline constexpr int32_t kMenuAutoMode = 40044;
inline constexpr int32_t kMenuSave = 40046;
inline constexpr int32_t kMenuLoad = 40047;
inline constexpr int32_t kMenuTextWindowHide = 40050;
inline constexpr int32_t kMenuFontFirst = 47000;
inline constexpr int32_t kMenuSaveSlotFirst = 48000;
inline constexpr int32_t kMenuLoadSlotFirst = 49000;
inline constexpr int32_t kMenuRangeSize = 1000;
inline constexpr int32_t kSlotMenuSlots = 10;
// Faces past this many are not offered.
inline constexpr int32_t kFontMenuFacesMax = 1000;

struct GameWindowMenus {
  PopupMenu popup;
  PopupMenu screen;
  PopupMenu text_speed;
  PopupMenu effects;
  PopupMenu save_slots;
  PopupMenu load_slots;
  PopupMenu fonts;
  int32_t font_counter = 0;
  // The refresher's last text of each slot, whole (a title saved within the same minute shows).
  std::array<std::string, kSlotMenuSlots> slot_texts;
  // Wakes a refresher without a watch when it is to stop.
  Event stop_event;
  WorkerThread refresher{"slot-menu refresher"};
  DirectoryWatcher watcher;
};

GameWindowMenus& GameWindowMenusGet();

// WM_CREATE: builds the menus, offers the font faces, starts the refresher.
void GameWindowMenusCreate(GameWindow& window);
// WM_DESTROY: stops the refresher at once.
void GameWindowMenusDestroy();
// A face unless the counter reached its limit; vertical-writing faces ("@...") are skipped but
// counted.
void FontFaceMenuAdd(GameWindowMenus& menus, std::string_view face);
// The slot texts: "%2.2d: " + 40 dashes + " " for a missing file, its date and title otherwise.
std::string SlotMenuText(int32_t slot, bool* exists);
// One pass of the refresher over every slot.
void SlotMenuRefreshOnce(GameWindowMenus& menus);

}  // namespace tarn
