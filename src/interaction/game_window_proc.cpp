// The game window's procedure: the popup menu and its commands, the close confirmation, the
// cursor's auto-hide and the slot and font popups that scripts ask for. What it does not finish
// goes on to the base procedure, which counts input and feeds the waiters.

#include <cerrno>
#include <cstring>
#include <string>

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/text_font.h"
#include "interaction/game_window_menus.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/win_constants.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "sound/volume_dialog.h"

namespace tarn {

namespace {

// The cursor timer's id: mouse messages set it, WM_TIMER tells it from other timers by this value,
// and WM_DESTROY kills it.
constexpr uintptr_t kCursorHideTimer = 0;
// The speeds the menu stores. Each must lie in the range that ItemStatesSet tests for its item (30
// falls in 10 to 59), or the chosen item would not show its check mark.
constexpr int32_t kTextSpeedSlow = 60;
constexpr int32_t kTextSpeedNormal = 30;
constexpr int32_t kTextSpeedFast = 1;
constexpr int32_t kTextSpeedNoWait = 0;
// In bits per pixel. A depth of 0 or less does not count as low where this is tested.
constexpr int32_t kLowColourDepth = 8;
// In bytes: a Windows LOGFONT face name has room for 32 with its terminating zero.
constexpr size_t kFaceNameMax = 31;
constexpr uint32_t kStandStillWaitMs = 2000;
constexpr uint32_t kStandStillPollMs = 10;

constexpr const char* kConfirmCaption = "\x8a\x6d\x94\x46";  // 確認
// 終了します。よろしいですか？
constexpr const char* kQuitQuestion =
    "\x8f\x49\x97\xb9\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82"
    "\xb7\x82\xa9\x81\x48";
// タイトルへ戻りますか？
constexpr const char* kTitleQuestion =
    "\x83\x5e\x83\x43\x83\x67\x83\x8b\x82\xd6\x96\xdf\x82\xe8\x82\xdc\x82\xb7\x82\xa9\x81\x48";
// セーブします。よろしいですか？
constexpr const char* kSaveQuestion =
    "\x83\x5a\x81\x5b\x83\x75\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82"
    "\xc5\x82\xb7\x82\xa9\x81\x48";
// ロードします。よろしいですか？
constexpr const char* kLoadQuestion =
    "\x83\x8d\x81\x5b\x83\x68\x82\xb5\x82\xdc\x82\xb7\x81\x42\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82"
    "\xc5\x82\xb7\x82\xa9\x81\x48";

// Any result other than IDOK counts as a refusal.
bool Confirmed(const char* question) {
  return MessageBoxShow(kConfirmCaption, question, MessageBoxButtons::OkCancel) == IDOK;
}

// The wait-skip policy of the running script; 0 when none runs.
int32_t WaitSkipPolicy(const GameWindow& window) {
  const ScriptContext* context = window.context;
  // A context between frames counts like no context. The 0 greys both skip items in ItemStatesSet.
  if (context == nullptr || context->current_frame == nullptr) return 0;
  return context->current_frame->wait_skip_policy;
}

// Decides which state SlotSave keeps. A running choice is enough by itself, while a system script
// is looked for only when there is a current frame.
bool InSystemScriptOrChoice(const GameWindow& window) {
  const ScriptContext* context = window.context;
  if (context == nullptr) return false;
  if (context->choice_running != ChoiceRunning::None) return true;
  return context->current_frame != nullptr && context->current_frame->system_script != 0;
}

// Runs from WM_INITMENUPOPUP for whichever popup is about to open, so the marks are read afresh
// from the environment and the commands need not touch the menu when they change a setting.
void ItemStatesSet(GameWindow& window, PopupMenu& menu) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  const bool full = environment.full_screen != 0;
  const bool low_depth = environment.desktop_bits_per_pixel > 0 &&
                         environment.desktop_bits_per_pixel <= kLowColourDepth;
  const bool movie = window.movie_playing != 0;
  menu.ItemCheck(kMenuFullScreen, full);
  // Neither screen mode can be picked during a movie; WM_SYSKEYUP keeps the same rule for the
  // keyboard.
  menu.ItemGray(kMenuFullScreen, movie);
  menu.ItemCheck(kMenuWindowMode, !full);
  // A low-colour desktop bars window mode, in line with WM_ACTIVATE, which puts such a desktop
  // into full screen.
  menu.ItemGray(kMenuWindowMode, low_depth || movie);
  const int32_t speed = environment.text_speed;
  // The four ranges meet without gap or overlap, so one item is checked for whatever speed is
  // stored: 75 shows as slow, 45 as normal, 9 as fast and a negative value as no wait.
  menu.ItemCheck(kMenuTextSpeedSlow, speed >= 60);
  menu.ItemCheck(kMenuTextSpeedNormal, speed >= 10 && speed <= 59);
  menu.ItemCheck(kMenuTextSpeedFast, speed >= 1 && speed <= 9);
  menu.ItemCheck(kMenuTextSpeedNoWait, speed <= 0);
  const int32_t mode = environment.transition_mode;
  // A mode outside 0 to 2 leaves all three unchecked.
  menu.ItemCheck(kMenuEffectsSpeed, mode == 0);
  menu.ItemCheck(kMenuEffectsNormal, mode == 1);
  menu.ItemCheck(kMenuEffectsQuality, mode == 2);
  // Only the exact value 1 enables the item; SlotSave tests it again before it acts.
  menu.ItemGray(kMenuSave, environment.save_enabled != 1);
  menu.ItemGray(kMenuLoad, environment.load_enabled != 1);
  const bool no_skipping = WaitSkipPolicy(window) == 0;
  menu.ItemCheck(kMenuSkipMode, environment.skip_mode != 0);
  // Greying leaves the check mark alone, so a mode that is on still shows as on while the script
  // forbids skipping.
  menu.ItemGray(kMenuSkipMode, no_skipping);
  menu.ItemCheck(kMenuReadSkipMode, environment.read_skip_mode != 0);
  menu.ItemGray(kMenuReadSkipMode, no_skipping);
  menu.ItemCheck(kMenuAutoMode, environment.auto_mode != 0);
}

void ScreenModeSet(GameWindow& window, WindowHandle handle, bool full_screen) {
  // Asking for the present mode does nothing, so picking the checked item causes no switch and no
  // repaint.
  if ((SystemEnvironmentGet().full_screen != 0) == full_screen) return;
  WindowFullScreenSet(window, full_screen);
  // No display mode changes here, so nothing needs the time to settle before the repaint.
  WindowInvalidate(handle);
  WindowShow(handle, true, true);
}

// The exclusive-or flips the lowest bit in one atomic step, so a change made by another thread in
// between is not lost. The wake comes after it, so a woken waiter finds the new value.
void ModeToggle(GameWindow& window, std::atomic<uint8_t>& mode) {
  mode.fetch_xor(1);
  WindowWaitersWake(window);
}

void FontFaceChoose(int32_t id) {
  // The face is known only by its item's text, so an id without an item, or with an empty text,
  // changes nothing.
  const std::optional<std::string> text = GameWindowMenusGet().fonts.ItemTextGet(id);
  if (!text || text->empty()) return;
  const std::string face = text->substr(0, kFaceNameMax);
  // Held over all slots, so code that draws under this lock cannot meet a font whose face name is
  // new but whose surface is still the old one.
  RecursiveLockGuard guard(RenderLockGet());
  for (int32_t slot = 0; slot < kTextFontSlotCount; ++slot) {
    TextFont* font = TextFontGet(slot);
    if (font == nullptr) continue;
    font->record.faceName = face;
    TextFontSurfaceCreate(*font);
  }
}

// A failed menu save tells the reader, who would otherwise trust the slot.
void SaveFailureShow(int32_t slot) {
  // Copied before anything else is called, since building the text or showing the box may
  // overwrite errno.
  const int error = errno;
  MessageBoxShow(kFileAccessErrorCaption,
                 FileAccessErrorText(SaveDataFileNameMake(slot), error, std::strerror(error)),
                 MessageBoxButtons::Ok);
}

// The gate holds the GameThread only before its next instruction: a save waits until it stands
// there or in a wait, serving what the GameThread asks of this thread meanwhile.
void StandingStillAwait(ScriptContext& context) {
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps: from 0xFFFFFF00
  // to 0x100 gives 512 ms.
  const uint32_t start = TickCountGet();
  while (context.standing_still == 0 && TickCountGet() - start < kStandStillWaitMs) {
    // Waits in steps of 10 ms so that requests from the GameThread are still answered; blocking
    // here outright could leave each thread waiting for the other. A false result ends the wait
    // early.
    if (!MessagesServe(kStandStillPollMs)) return;
  }
}

void SlotSave(GameWindow& window, int32_t slot) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Checked before the gate is touched, so this early return cannot leave the script halted.
  if (environment.save_enabled != 1 || window.context == nullptr) return;
  ScriptContext& context = *window.context;
  // The gate closes before the question is asked, so the script does not run on while the reader
  // decides and the state saved is the one on screen.
  context.run_gate.Reset();
  StandingStillAwait(context);
  if (Confirmed(kSaveQuestion)) {
    // The writers cut the comment to its 255 bytes.
    const std::string comment = window.TitleGet();
    if (InSystemScriptOrChoice(window)) {
      // The present state is a menu's or a choice's: the select-point save is the one to keep.
      if (SaveDataFileCopy(0, slot)) {
        // The copy takes its comment in a step of its own; the other branch hands it over with the
        // write.
        SaveDataCommentSet(slot, comment);
      } else {
        SaveFailureShow(slot);
      }
    } else if (!SaveDataSlotWriteTitled(slot, context, comment.c_str())) {
      SaveFailureShow(slot);
    }
  }
  // Reached on refusal, success and failure alike. A return added between the Reset and this line
  // would leave the GameThread held at the gate.
  context.run_gate.Set();
}

void SlotLoad(GameWindow& window, int32_t slot) {
  if (!Confirmed(kLoadQuestion)) return;
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Nothing is loaded here: the slot and a request are left in the environment for others to act
  // on. The slot is stored before the request, and the waiters are woken last, so whoever sees the
  // request finds its slot.
  environment.load_slot = slot;
  environment.load_request = 1;
  WindowWaitersWake(window);
}

void MenuCommand(GameWindow& window, WindowHandle handle, int32_t id, intptr_t lparam) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  switch (id) {
    case kMenuFullScreen:
      ScreenModeSet(window, handle, true);
      return;
    case kMenuWindowMode:
      ScreenModeSet(window, handle, false);
      return;
    case kMenuQuit:
      // Quitting goes through WM_CLOSE, so the menu, Escape and the window's close button all meet
      // the question in CloseConfirm.
      MessagePost(handle, WM_CLOSE, 0, 0);
      return;
    case kMenuTextSpeedSlow:
      environment.text_speed = kTextSpeedSlow;
      return;
    case kMenuTextSpeedNormal:
      environment.text_speed = kTextSpeedNormal;
      return;
    case kMenuTextSpeedFast:
      environment.text_speed = kTextSpeedFast;
      return;
    case kMenuTextSpeedNoWait:
      environment.text_speed = kTextSpeedNoWait;
      return;
    case kMenuSkipMode:
      ModeToggle(window, environment.skip_mode);
      return;
    case kMenuReadSkipMode:
      ModeToggle(window, environment.read_skip_mode);
      return;
    case kMenuAutoMode:
      ModeToggle(window, environment.auto_mode);
      return;
    case kMenuEffectsQuality:
      environment.transition_mode = 2;
      return;
    case kMenuEffectsNormal:
      environment.transition_mode = 1;
      return;
    case kMenuEffectsSpeed:
      environment.transition_mode = 0;
      return;
    case kMenuTextWindowHide:
      MessagePost(handle, MsgTextWindowHide, 0, 0);
      return;
    case kMenuReturnToTitle:
      // A menu choice arrives with lparam 0 and is asked about; a sender that passes another value
      // gets the restart without the question.
      if (lparam != 0 || Confirmed(kTitleQuestion)) {
        environment.restart_request = 1;
        WindowWaitersWake(window);
      }
      return;
    default:
      break;
  }
  // Slot and font items are told by range, and the offset from the range's start is the slot:
  // 48003 saves to slot 3 and 49003 loads it. Font ids must stay below 48000, where the save slots
  // begin. Ids outside the three ranges do nothing here.
  if (id >= kMenuFontFirst && id < kMenuFontFirst + kMenuRangeSize) {
    FontFaceChoose(id);
  } else if (id >= kMenuSaveSlotFirst && id < kMenuSaveSlotFirst + kMenuRangeSize) {
    SlotSave(window, id - kMenuSaveSlotFirst);
  } else if (id >= kMenuLoadSlotFirst && id < kMenuLoadSlotFirst + kMenuRangeSize) {
    SlotLoad(window, id - kMenuLoadSlotFirst);
  }
}

// Tells which commands end in this procedure; slot and font choices are not among them and go on
// to the base procedure. It must be kept in step with the switch in MenuCommand. The two range
// tests rely on consecutive ids, 40012 to 40015 and 40019 to 40021, so a new id placed between
// them would count as fixed too.
bool IsFixedCommand(int32_t id) {
  return id == kMenuFullScreen || id == kMenuWindowMode || id == kMenuQuit ||
         (id >= kMenuTextSpeedSlow && id <= kMenuTextSpeedNoWait) || id == kMenuSkipMode ||
         id == kMenuReadSkipMode || id == kMenuAutoMode ||
         (id >= kMenuEffectsQuality && id <= kMenuEffectsSpeed) || id == kMenuTextWindowHide ||
         id == kMenuReturnToTitle;
}

// 0 when the reader cancelled; 1 to go on to the default processing.
intptr_t CloseConfirm(GameWindow& window) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Remembered because the switch below changes the mode: only a window that was taken out of full
  // screen for the question goes back to it.
  const bool left = environment.full_screen != 0 && Direct3DRendering();
  if (left) WindowFullScreenSet(window, false);
  const bool ok = Confirmed(kQuitQuestion);
  // Put back before the answer is looked at, so full screen returns after either answer.
  if (left) WindowFullScreenSet(window, true);
  if (!ok) return 0;
  environment.quit_request = 1;
  return 1;
}

void DisplayChanged(GameWindow& window, uintptr_t depth, intptr_t size) {
  if (Direct3DRendering() || window.layer_manager == nullptr) return;
  const int32_t width = int32_t(LowWord(uint32_t(size)));
  const int32_t height = int32_t(HighWord(uint32_t(size)));
  // A mode of the window's own size only calls for a full repaint, and the stored desktop values
  // stay. Otherwise they are replaced: a size of 0x04380780 gives width 0x0780, 1920, and height
  // 0x0438, 1080.
  if (width == window.width && height == window.height) {
    DirtyRectAll(*window.layer_manager);
    WindowUpdateLocked(window);
    return;
  }
  SystemEnvironment& environment = SystemEnvironmentGet();
  // ItemStatesSet and WM_ACTIVATE read this depth to judge whether the desktop is low-colour.
  environment.desktop_bits_per_pixel = int32_t(depth);
  environment.desktop_height = height;
  environment.desktop_width = width;
  // Minimising a window on a low-colour desktop has no counterpart: every desktop has 24 bits.
}

// Desktop full screen fits the picture to any size, so only a window is put back.
void PositionChanged(GameWindow& window, WindowHandle handle, intptr_t size) {
  if (WindowIsFullScreen(handle)) return;
  WindowCentreOnScreen(window);
  const int32_t width = int32_t(LowWord(uint32_t(size)));
  const int32_t height = int32_t(HighWord(uint32_t(size)));
  if (width >= window.width && height >= window.height) return;
  WindowPlacementRestore(window);
}

void SlotPopupTrack(PopupMenu& menu, WindowHandle handle, uintptr_t flags, intptr_t point) {
  // The packed point is in client coordinates and may be negative. Going through int16_t keeps the
  // sign: a low word of 0xFFFF becomes -1, not 65535.
  const Point client{int32_t(int16_t(LowWord(uint32_t(point)))),
                     int32_t(int16_t(HighWord(uint32_t(point))))};
  PopupMenuTrack(&menu, handle, ClientToScreen(handle, client), uint32_t(flags));
}

}  // namespace

// A case that breaks goes on to the base procedure with its message unchanged; a case that returns
// 0 keeps the message from it.
intptr_t GameWindowProc(GameWindow& window, WindowHandle handle, uint32_t message, uintptr_t wparam,
                        intptr_t lparam) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindowMenus& menus = GameWindowMenusGet();
  switch (message) {
    case WM_CREATE:
      GameWindowMenusCreate(window);
      break;
    case WM_DESTROY:
      GameWindowMenusDestroy();
      WindowTimerKill(handle, kCursorHideTimer);
      // Set here as well, since a window can be destroyed without CloseConfirm having run.
      environment.quit_request = 1;
      QuitMessagePost(0);
      break;
    case WM_ACTIVATE: {
      const uint32_t state = LowWord(uint32_t(wparam));
      if ((state == WA_ACTIVE || state == WA_CLICKACTIVE) &&
          environment.desktop_bits_per_pixel > 0 &&
          environment.desktop_bits_per_pixel <= kLowColourDepth) {
        WindowFullScreenSet(window, true);
      }
      break;
    }
    case WM_CLOSE:
      // The base procedure must not see a refused WM_CLOSE, because the default processing of that
      // message destroys the window.
      if (CloseConfirm(window) == 0) return 0;
      break;
    case WM_SETCURSOR:
    case WM_MOUSEMOVE:
      // Only the auto-hide brings the cursor back on a move: a cursor the script or a movie hid
      // stays hidden.
      if (environment.cursor_auto_hide_time != 0) {
        MessagePost(handle, MsgCursorShow, 0, 0);
        // Setting a timer that is already running starts its time again, so the cursor is hidden
        // only after the full time has passed without another of these messages.
        WindowTimerSet(handle, kCursorHideTimer, uint32_t(environment.cursor_auto_hide_time));
      }
      break;
    case WM_TIMER:
      if (wparam == kCursorHideTimer) {
        // A window timer repeats until it is killed, so it is stopped at its first tick; the next
        // mouse message sets it again.
        WindowTimerKill(handle, kCursorHideTimer);
        MessagePost(handle, MsgCursorHide, 0, 0);
      }
      // Timers with other ids end here too and do not reach the base procedure.
      return 0;
    case WM_DISPLAYCHANGE:
      DisplayChanged(window, wparam, lparam);
      break;
    case WM_WINDOWPOSCHANGED:
      PositionChanged(window, handle, lparam);
      break;
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) MessagePost(handle, WM_CLOSE, 0, 0);
      break;
    case WM_SYSKEYUP:
      // Enter released while Alt is held switches the screen mode. During a movie the key goes on
      // to the base procedure instead.
      if (wparam == VK_RETURN && !window.movie_playing) {
        WindowFullScreenSet(window, !environment.full_screen);
        return 0;
      }
      break;
    case WM_INITMENUPOPUP:
      // The wparam is taken as the address of a PopupMenu object, not as a native menu handle, so
      // a sender of this message must pass one that is still alive.
      ItemStatesSet(window, *reinterpret_cast<PopupMenu*>(wparam));
      break;
    case WM_COMMAND: {
      // Only the low word is the id; the high word carries other data and would spoil the
      // comparisons.
      const int32_t id = int32_t(LowWord(uint32_t(wparam)));
      MenuCommand(window, handle, id, lparam);
      if (IsFixedCommand(id)) return 0;
      break;
    }
    case MsgSaveMenuPop:
      // The sender puts the tracking flags in wparam and the packed client point in lparam, as for
      // the load and font popups.
      SlotPopupTrack(menus.save_slots, handle, wparam, lparam);
      break;
    case MsgLoadMenuPop:
      SlotPopupTrack(menus.load_slots, handle, wparam, lparam);
      break;
    case MsgFontMenuPop:
      SlotPopupTrack(menus.fonts, handle, wparam, lparam);
      break;
    case MsgVolumeDialog:
      VolumeDialogRun();
      break;
    default:
      break;
  }
  return window.BaseWindowProc(handle, message, wparam, lparam);
}

}  // namespace tarn
