/*
 * Builds the game window's popup menu once and keeps the texts of its save and load slots in step
 * with the save folder. Creation fills the menus, hands the popup to the window, opens a directory
 * watch and starts a worker thread. The worker rereads the slots, then sleeps until the folder
 * changes, or polls on a timer where watching fails. Destruction stops that thread before closing
 * the watch, and has to come before the next creation. The UI thread and the worker share one
 * menus object.
 */
#include "interaction/game_window_menus.h"

#include <cstdio>
#include <optional>

#include "platform/font.h"
#include "platform/game_path.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "shell/game_window.h"
#include "shell/local_time.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

// The texts of the menu resource (CP932).
constexpr const char* kLoadText = "\x83\x8d\x81\x5b\x83\x68";  // ロード
constexpr const char* kSaveText = "\x83\x5a\x81\x5b\x83\x75";  // セーブ
constexpr const char* kScreenText = "\x89\xe6\x96\xca";        // 画面
constexpr const char* kFullScreenText =                        // フルスクリーンモード
    "\x83\x74\x83\x8b\x83\x58\x83\x4e\x83\x8a\x81\x5b\x83\x93\x83\x82\x81\x5b\x83\x68";
constexpr const char* kWindowModeText =  // ウィンドウモード
    "\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x83\x82\x81\x5b\x83\x68";
constexpr const char* kTextSpeedText = "\x95\xb6\x8e\x9a\x91\xac\x93\x78";  // 文字速度
constexpr const char* kSlowText = "\x92\xe1\x91\xac";                       // 低速
// Used in both the text speed and the effects submenus, so a change here shows in both.
constexpr const char* kNormalText = "\x92\xca\x8f\xed";                     // 通常
constexpr const char* kFastText = "\x8d\x82\x91\xac";                       // 高速
constexpr const char* kNoWaitText =                                         // ノーウェイト
    "\x83\x6d\x81\x5b\x83\x45\x83\x46\x83\x43\x83\x67";
constexpr const char* kEffectsText = "\x89\xe6\x96\xca\x8c\xf8\x89\xca";       // 画面効果
constexpr const char* kSpeedFirstText = "\x91\xac\x93\x78\x97\x44\x90\xe6";    // 速度優先
constexpr const char* kQualityFirstText = "\x89\xe6\x8e\xbf\x97\x44\x90\xe6";  // 画質優先
constexpr const char* kHideWindowText =  // テキストウィンドウを消す
    "\x83\x65\x83\x4c\x83\x58\x83\x67\x83\x45\x83\x42\x83\x93\x83\x68\x83\x45\x82\xf0\x8f\xc1"
    "\x82\xb7";
constexpr const char* kSkipText =  // 選択肢まで読み飛ばす
    "\x91\x49\x91\xf0\x8e\x88\x82\xdc\x82\xc5\x93\xc7\x82\xdd\x94\xf2\x82\xce\x82\xb7";
constexpr const char* kReadSkipText =  // 既読部分を読み飛ばす
    "\x8a\xf9\x93\xc7\x95\x94\x95\xaa\x82\xf0\x93\xc7\x82\xdd\x94\xf2\x82\xce\x82\xb7";
constexpr const char* kAutoText =
    "\x83\x49\x81\x5b\x83\x67\x83\x76\x83\x8c\x83\x43";  // オートプレイ
constexpr const char* kTitleText =                       // タイトルへ戻る
    "\x83\x5e\x83\x43\x83\x67\x83\x8b\x82\xd6\x96\xdf\x82\xe9";
constexpr const char* kQuitText = "\x8f\x49\x97\xb9";  // 終了

constexpr size_t kCommentMax = 255;
constexpr uint32_t kRefreshBackstopMs = 1000;
// What a DOS date can hold.
constexpr int32_t kDosYearFirst = 1980;
// The DOS year is a 7-bit offset from 1980, so the last one is 1980 + 127 = 2107.
constexpr int32_t kDosYearLast = 2107;

// Submenus are attached by pointer, so they have to live as long as the popup. The two slot menus
// are still empty here; GameWindowMenusCreate fills them afterwards.
void PopupBuild(GameWindowMenus& m) {
  m.screen.ItemAppend(kMenuFullScreen, kFullScreenText);
  m.screen.ItemAppend(kMenuWindowMode, kWindowModeText);
  m.text_speed.ItemAppend(kMenuTextSpeedSlow, kSlowText);
  m.text_speed.ItemAppend(kMenuTextSpeedNormal, kNormalText);
  m.text_speed.ItemAppend(kMenuTextSpeedFast, kFastText);
  m.text_speed.ItemAppend(kMenuTextSpeedNoWait, kNoWaitText);
  m.effects.ItemAppend(kMenuEffectsSpeed, kSpeedFirstText);
  m.effects.ItemAppend(kMenuEffectsNormal, kNormalText);
  m.effects.ItemAppend(kMenuEffectsQuality, kQualityFirstText);
  m.popup.ItemAppend(kMenuLoad, kLoadText, &m.load_slots);
  m.popup.ItemAppend(kMenuSave, kSaveText, &m.save_slots);
  // Entries that merely open a submenu carry the id 0; the submenu's own items carry the command
  // ids.
  m.popup.ItemAppend(0, kScreenText, &m.screen);
  m.popup.ItemAppend(0, kTextSpeedText, &m.text_speed);
  m.popup.ItemAppend(0, kEffectsText, &m.effects);
  m.popup.ItemAppend(kMenuTextWindowHide, kHideWindowText);
  m.popup.ItemAppend(kMenuSkipMode, kSkipText);
  m.popup.ItemAppend(kMenuReadSkipMode, kReadSkipText);
  m.popup.ItemAppend(kMenuAutoMode, kAutoText);
  m.popup.ItemAppend(kMenuReturnToTitle, kTitleText);
  m.popup.ItemAppend(kMenuQuit, kQuitText);
}

std::string EmptySlotText(int32_t slot) {
  char text[64];
  std::snprintf(text, sizeof text, "%2.2d: ---------------------------------------- ", slot);
  return text;
}

// The save folder as a host path, for the watch.
std::optional<std::string> SaveFolderHostPath() {
  // The file name serves only to get a full path, and is cut off again below: "save/x" gives
  // "save", "/x" keeps the root "/", and a bare "x" gives ".".
  const std::optional<std::string> file = GamePathForCreate(SaveFolderFileName("x"));
  if (!file) return std::nullopt;
  const size_t slash = file->rfind('/');
  if (slash == std::string::npos) return std::string(".");
  return file->substr(0, slash == 0 ? 1 : slash);
}

// The watch is opened before the thread starts and closed after it ended, so that a stop from
// the UI thread never meets descriptors being made or closed.
void SlotMenuRefresh(WorkerThread& thread, GameWindowMenus& menus, bool watching) {
  while (!thread.stop_flag) {
    SlotMenuRefreshOnce(menus);
    // A folder that cannot be watched (or whose watch broke) is read again at each backstop.
    if (!watching) {
      // Waits on the event rather than sleeping, so that a signal can end the pause before the
      // full second.
      menus.stop_event.Wait(kRefreshBackstopMs);
      continue;
    }
    // No timeout here: with an unchanged folder, the thread wakes only through the watcher's Stop.
    const DirectoryWatcher::WaitResult result = menus.watcher.Wait(kInfinite);
    if (result == DirectoryWatcher::WaitResult::Stopped) break;
    // Once false, this stays false for the rest of the thread's run, as nothing here reopens the
    // watch.
    watching = result == DirectoryWatcher::WaitResult::Changed;
  }
}

}  // namespace

// Never deleted, so the submenu pointers, the window's popup pointer and the worker's reference
// stay valid even during static destruction at exit.
GameWindowMenus& GameWindowMenusGet() {
  static GameWindowMenus* menus = new GameWindowMenus;
  return *menus;
}

void FontFaceMenuAdd(GameWindowMenus& menus, std::string_view face) {
  if (menus.font_counter >= kFontMenuFacesMax) return;
  if (!face.empty() && face[0] != '@') {
    menus.fonts.ItemAppend(kMenuFontFirst + menus.font_counter, face);
  }
  // Skipped faces count too, so ids can have gaps and the limit applies to faces offered, not
  // items added. "A", "@A", "B" on a fresh counter give ids kMenuFontFirst + 0 and + 2.
  ++menus.font_counter;
}

// The text is never empty, as it begins with the slot number. SlotMenuRefreshOnce relies on this
// to tell it from a cleared cache entry.
std::string SlotMenuText(int32_t slot, bool* exists) {
  uint64_t file_time = 0;
  *exists = SaveDataTimeGet(slot, &file_time);
  if (!*exists) return EmptySlotText(slot);
  LocalTime time;
  char text[96];
  if (!LocalFileTimeToLocalTime(file_time, time) || time.year < kDosYearFirst ||
      time.year > kDosYearLast) {
    // The save still counts as existing when its time is unusable: slot 3 reads "03: " followed by
    // its comment, and can still be loaded.
    std::snprintf(text, sizeof text, "%2.2d: ", slot);
  } else {
    std::snprintf(text, sizeof text, "%2.2d:[ %4.4d/%2.2d/%2.2d %2.2d:%2.2d ]    ", slot, time.year,
                  time.month, time.day, time.hour, time.minute);
  }
  return text;
}

void SlotMenuRefreshOnce(GameWindowMenus& menus) {
  // Slots count from 1 and the cache from 0, so slot 1 uses entry 0. The cap keeps the index
  // within the slots the menus were built for.
  const int32_t slots = std::min(menus.save_slots.ItemCount(), kSlotMenuSlots);
  for (int32_t n = 1; n <= slots; ++n) {
    bool exists = false;
    std::string text = SlotMenuText(n, &exists);
    if (exists) {
      SaveDataHeaderTexts texts;
      if (SaveDataCommentsGet(n, texts)) text += texts.comment1.substr(0, kCommentMax);
    }
    std::string& cached = menus.slot_texts[size_t(n - 1)];
    // An unchanged slot costs no menu calls. The load item's gray state is also updated only when
    // the text changes.
    if (text == cached) continue;
    cached = text;
    menus.save_slots.ItemTextSet(kMenuSaveSlotFirst + n, text);
    menus.load_slots.ItemTextSet(kMenuLoadSlotFirst + n, text);
    menus.load_slots.ItemGray(kMenuLoadSlotFirst + n, !exists);
  }
}

void GameWindowMenusCreate(GameWindow& window) {
  GameWindowMenus& menus = GameWindowMenusGet();
  // A non-empty popup means an earlier call built the items; building again would append
  // duplicates.
  if (menus.popup.ItemCount() == 0) {
    PopupBuild(menus);
    for (int32_t n = 1; n <= kSlotMenuSlots; ++n) {
      menus.save_slots.ItemAppend(kMenuSaveSlotFirst + n, EmptySlotText(n));
      menus.load_slots.ItemAppend(kMenuLoadSlotFirst + n, EmptySlotText(n));
    }
    for (const std::string& face : FontFamiliesList()) FontFaceMenuAdd(menus, face);
  }
  window.popup_menu = &menus.popup;
  // Cleared before the worker starts using it. Empty entries differ from every slot text, so the
  // first pass writes all slots and sets their gray state.
  menus.slot_texts = {};
  menus.watcher.Close();
  const std::optional<std::string> folder = SaveFolderHostPath();
  // A missing path and a failed open both lead to timed rereading instead of an error.
  const bool watching = folder && menus.watcher.Open(*folder);
  // A signal left from an earlier run could otherwise cut the worker's timed wait short.
  menus.stop_event.Reset();
  menus.refresher.wake_event = &menus.stop_event;
  WorkerThreadStart(menus.refresher, [&menus, watching](WorkerThread& thread) {
    SlotMenuRefresh(thread, menus, watching);
  });
}

void GameWindowMenusDestroy() {
  GameWindowMenus& menus = GameWindowMenusGet();
  // Set before the watch is stopped, so that a worker woken by the stop finds the flag already
  // raised.
  menus.refresher.stop_flag = true;
  menus.watcher.Stop();
  WorkerThreadClose(menus.refresher);
  // Closed only once the thread has ended: a stop must never write to a closed descriptor.
  if (!WorkerThreadRunning(menus.refresher)) menus.watcher.Close();
}

}  // namespace tarn
