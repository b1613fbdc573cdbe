/*
 * Runs the life of a window: creation, messages, full screen, presentation and destruction. Other
 * code asks for creation and destruction by sending a message to the application window.
 * WindowProcStatic finds the Window object behind a handle and passes messages to
 * Window::WindowProc, which updates button, key and cursor state and forwards many of them to the
 * registered waiters. The animation functions report whether and when the layers need drawing, and
 * WindowPresent puts the shown image on the screen. Pictures are guarded by the render lock,
 * waiters by the table's own mutex.
 */
#include "shell/window.h"

#include <algorithm>
#include <string_view>
#include <thread>

#include "graphics/display_device.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/graphic_layers_animate.h"
#include "graphics/surface_filters.h"
#include "platform/cursor.h"
#include "platform/message_box.h"
#include "platform/popup_menu.h"
#include "platform/presenter.h"
#include "platform/save_file_dialog.h"
#include "shell/application_window.h"
#include "shell/cursor_file.h"
#include "shell/key_list.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

constexpr int32_t kDefaultWidth = 640;
constexpr int32_t kDefaultHeight = 480;
// 50 tries of 200 ms bound the wait for the old display mode to about 10 seconds.
constexpr int kModeRestoreTries = 50;
constexpr uint32_t kModeRestoreSliceMs = 200;
constexpr int32_t kFrameBitDepth = 32;
constexpr uint32_t kWhite = 0xFFFFFF;

// The cast to int16_t keeps the sign: a low word of 0xFFFF is -1, as for a window left of the
// primary screen.
int32_t SignedLow(intptr_t value) {
  return int16_t(LowWord(uint32_t(value)));
}
int32_t SignedHigh(uintptr_t value) {
  return int16_t(HighWord(uint32_t(value)));
}

const char* TextOf(uintptr_t pointer) {
  const char* text = reinterpret_cast<const char*>(pointer);
  return text == nullptr ? "" : text;
}

// kNoWindow as long as no application window has been set in the environment.
WindowHandle ApplicationWindowHandle() {
  const ApplicationWindow* application = SystemEnvironmentGet().application_window;
  return application == nullptr ? kNoWindow : application->handle;
}

}  // namespace

// --- Waiters ---

bool WindowWaiterTable::Add(WindowWaiter* waiter) {
  // A null pointer, a waiter already present and a full table are all refused, so a waiter holds
  // at most one slot and is called once per message.
  std::lock_guard lock(mutex_);
  if (waiter == nullptr || std::find(slots_.begin(), slots_.end(), waiter) != slots_.end()) {
    return false;
  }
  auto free_slot = std::find(slots_.begin(), slots_.end(), nullptr);
  if (free_slot == slots_.end()) return false;
  *free_slot = waiter;
  // One past the highest used slot, not the number of waiters: with slots 0 and 2 in use it is 3.
  // Remove leaves it as it is, so Forward has to skip empty slots.
  count_ = 0;
  for (int i = 0; i < kCapacity; ++i) {
    if (slots_[i] != nullptr) count_ = i + 1;
  }
  return true;
}

bool WindowWaiterTable::Remove(WindowWaiter* waiter) {
  // A unique_lock, because the wait below must release the mutex for Forward to finish its call.
  std::unique_lock lock(mutex_);
  auto slot = std::find(slots_.begin(), slots_.end(), waiter);
  if (waiter == nullptr || slot == slots_.end()) return false;
  *slot = nullptr;
  // The UI thread may remove a waiter from inside its own call; anyone else waits it out.
  if (!IsUiThread()) call_ended_.wait(lock, [&] { return calling_ != waiter; });
  return true;
}

// Calls each waiter with the mutex released, so a waiter may itself add or remove waiters. Slots
// and count are read again on each turn, and one added in a later slot during the round gets the
// message too.
void WindowWaiterTable::Forward(WindowHandle window, uint32_t message, uintptr_t wparam,
                                intptr_t lparam) {
  std::unique_lock lock(mutex_);
  for (int i = 0; i < count_; ++i) {
    WindowWaiter* waiter = slots_[i];
    if (waiter == nullptr) continue;
    // Set before the mutex is released, so that a Remove on another thread sees the call in
    // progress and does not return while the waiter is still in use.
    calling_ = waiter;
    lock.unlock();
    waiter->WaiterMessage(window, message, wparam, lparam);
    lock.lock();
    calling_ = nullptr;
    call_ended_.notify_all();
  }
}

std::array<WindowWaiter*, WindowWaiterTable::kCapacity> WindowWaiterTable::Snapshot() {
  std::lock_guard lock(mutex_);
  return slots_;
}

// The bound used by Forward, which may be higher than the number of waiters left after a removal.
int WindowWaiterTable::Count() {
  std::lock_guard lock(mutex_);
  return count_;
}

bool WindowWaiterAdd(Window& window, WindowWaiter* waiter) {
  return window.waiters.Add(waiter);
}

// Posts, so the caller does not wait for the window, and only when the waiter really was in the
// table.
void WindowWaiterRemove(Window& window, WindowWaiter* waiter) {
  if (window.waiters.Remove(waiter)) MessagePost(window.handle, MsgWaiterRemoved, 0, 0);
}

// Calls the waiters directly on the calling thread, without going through the message queue.
void WindowWaitersWake(Window& window) {
  window.waiters.Forward(window.handle, kWaiterWakeMessage, 0, 0);
}

// --- Window ---

Window::Window()
    : style(WS_POPUP),
      ex_style(WS_EX_TOOLWINDOW),
      height(kDefaultHeight),
      width(kDefaultWidth),
      class_name(kWindowClassName),
      layer_manager(std::make_unique<GraphicLayerManager>()) {
  // Needs width and height, which the initialiser list has set by now.
  WindowCentreOnScreen(*this);
}

// The members still exist while this body runs, so messages handled during destruction find the
// waiters and the layer manager alive.
Window::~Window() {
  WindowDestroyRequest(*this);
}

std::string Window::TitleGet() const {
  std::lock_guard<std::mutex> guard(title_lock_);
  return title_;
}

void Window::TitleSet(std::string_view cp932_title) {
  {
    // Held only for the copy: a thread in TitleGet then never waits for the window call below.
    std::lock_guard<std::mutex> guard(title_lock_);
    title_ = cp932_title;
  }
  // Before creation the title is only stored; WindowCreate passes it on.
  if (handle != kNoWindow) WindowTitleSet(handle, cp932_title);
}

bool Window::WindowCreate() {
  // A window of kEditClassName keeps the procedure of its own class; the others are registered
  // with WindowProcStatic.
  if (class_name != kEditClassName) {
    cursor = SystemEnvironmentGet().normal_cursor.load();
    WindowClassRegister({class_name, WindowProcStatic});
  }
  WindowCreateParams params;
  params.ex_style = ex_style;
  params.class_name = class_name;
  params.title = TitleGet();
  params.style = style;
  params.x = x;
  params.y = y;
  params.width = width;
  params.height = height;
  params.parent = parent;
  // The pointer WindowProcStatic gets back from the handle, so the object must stay at the same
  // address as long as the window exists.
  params.user_data = this;
  // Cleared so that a window created again after a destruction is animated and presented once
  // more.
  destroyed = 0;
  const WindowHandle created = WindowHandleCreate(params);
  // WindowProcStatic stores the handle already during creation; this assignment also covers the
  // edit class and sets kNoWindow on failure.
  handle = created;
  if (created == kNoWindow) return false;
  // The frame clock may be presenting this window's pictures.
  RecursiveLockGuard guard(RenderLockGet());
  for (Surface* frame : {&composed_frame, &shown_image}) {
    SurfaceCreate(*frame, width, height, kFrameBitDepth);
    SurfaceFill(*frame, kWhite);
  }
  SurfaceCreate(spare_image, width, height, kFrameBitDepth);
  return true;
}

void Window::WindowDestroy() {
  // A failed destruction leaves the handle in place, so the window can still be reached.
  if (WindowHandleDestroy(handle)) handle = kNoWindow;
}

// The waiters see the message before the default handling acts on it.
intptr_t Window::PassOn(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  waiters.Forward(window, message, wparam, lparam);
  return DefaultWindowProc(window, message, wparam, lparam);
}

void Window::Destroying(WindowHandle window) {
  // A wait blocked on a waiter must wake: quit first, then WM_DESTROY to each, then remove them.
  if (parent == kNoWindow) SystemEnvironmentGet().quit_request = 1;
  waiters.Forward(window, WM_DESTROY, 0, 0);
  // Works on a copy of the slots, since each removal changes the table.
  for (WindowWaiter* waiter : waiters.Snapshot()) {
    if (waiter != nullptr) WindowWaiterRemove(*this, waiter);
  }
  // From here on WindowAnimationTick, WindowAnimationNextChange and WindowPresent do nothing with
  // this window.
  destroyed = 1;
}

void Window::Paint() {
  // Full screen too: the frame clock writes the shown image under this lock.
  RecursiveLockGuard guard(RenderLockGet());
  WindowPresent(*this, nullptr);
}

void Window::KeyDown(WindowHandle window, uint32_t virtual_key, intptr_t lparam) {
  // The flag says the key was already down. Without this test a held skip key would switch
  // skip_mode back and forth with the automatic repeat.
  if (HighWord(uint32_t(lparam)) & KF_REPEAT) return;
  SystemEnvironment& environment = SystemEnvironmentGet();
  if (KeyListContains(environment.DecideKeys, virtual_key)) decide_key.KeyDown();
  if (KeyListContains(environment.WindowEraseKeys, virtual_key)) window_erase_key.KeyDown();
  if (KeyListContains(environment.SkipKeys, virtual_key)) {
    environment.skip_mode = environment.skip_mode ? 0 : 1;
    // Sent after the mode has changed, so a waiter that wakes reads the new value.
    waiters.Forward(window, kWaiterWakeMessage, 0, 0);
  }
}

// The skip keys are absent here because they switch on the press and have no held state.
void Window::KeyUp(uint32_t virtual_key) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  if (KeyListContains(environment.DecideKeys, virtual_key)) decide_key.Up();
  if (KeyListContains(environment.WindowEraseKeys, virtual_key)) window_erase_key.Up();
}

// The flag tells an answer of 0 from a message that is not private; only then does WindowProc go
// on to the standard messages.
intptr_t Window::PrivateMessage(WindowHandle, uint32_t message, uintptr_t wparam, intptr_t lparam,
                                bool* handled) {
  *handled = true;
  switch (message) {
    // The texts arrive as raw pointers and must stay valid until the box is closed, so the sender
    // has to wait for the answer.
    case MsgConfirmOkCancel: {
      const int answer = MessageBoxShow(TextOf(wparam), TextOf(uintptr_t(lparam)),
                                        MessageBoxButtons::OkCancel, MessageBoxIcon::Warning);
      return answer == IDOK || answer == IDYES ? 1 : 0;
    }
    case MsgConfirmOk:
      MessageBoxShow(TextOf(wparam), TextOf(uintptr_t(lparam)), MessageBoxButtons::Ok,
                     MessageBoxIcon::Warning);
      return 1;
    case MsgConfirmYesNo:
      return MessageBoxShow(TextOf(wparam), TextOf(uintptr_t(lparam)), MessageBoxButtons::YesNo,
                            MessageBoxIcon::Warning) == IDYES
                 ? 1
                 : 0;
    case MsgSaveFileDialog:
      return SaveFileDialogRun(*reinterpret_cast<SaveFileDialogRecord*>(wparam)) ? 1 : 0;
    case MsgCursorShow:
      cursor_hidden = 0;
      // The system shows the cursor while its display count is 0 or more, and earlier hides may
      // have piled up: from -3 three calls reach 0.
      while (CursorDisplayCountChange(true) < 0) {
      }
      return 0;
    case MsgCursorHide:
      cursor_hidden = 1;
      // From a count of 1 two calls are needed: the first returns 0, the second -1.
      while (CursorDisplayCountChange(false) >= 0) {
      }
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

intptr_t Window::WindowProc(WindowHandle window, uint32_t message, uintptr_t wparam,
                            intptr_t lparam) {
  bool handled = false;
  const intptr_t result = PrivateMessage(window, message, wparam, lparam, &handled);
  if (handled) return result;
  switch (message) {
    case WM_DESTROY:
      Destroying(window);
      // Not PassOn: Destroying has already forwarded the message to the waiters.
      return DefaultWindowProc(window, message, wparam, lparam);
    case WM_MOVE:
      // Follows moves by the system or the user, so that WindowPlacementRestore uses the latest
      // position.
      x = SignedLow(lparam);
      y = SignedHigh(uintptr_t(lparam));
      return 0;
    case WM_PAINT:
      if (movie_playing) {
        left_button.ButtonDown();
        return PassOn(window, message, wparam, lparam);
      }
      Paint();
      return 0;
    case WM_SETCURSOR:
      // Outside the client area the default handling chooses the cursor.
      if (cursor != nullptr && LowWord(uint32_t(lparam)) == HTCLIENT) {
        CursorApply(cursor);
        return 0;
      }
      break;
    case WM_CONTEXTMENU:
      if (PopupMenu* menu = popup_menu) {
        // An lparam of -1 means the keyboard asked for the menu. For the mouse, WM_RBUTTONDOWN has
        // already opened it, so the message is just swallowed.
        if (lparam == -1) PopupMenuTrack(menu, window, PopupMenuCursorPosition(window));
        return 0;
      }
      break;
    case WM_KEYDOWN:
      KeyDown(window, uint32_t(wparam), lparam);
      break;
    case WM_KEYUP:
      KeyUp(uint32_t(wparam));
      break;
    case WM_LBUTTONDOWN:
      left_button.ButtonDown();
      break;
    case WM_LBUTTONUP:
      left_button.Up();
      break;
    case WM_RBUTTONDOWN:
      right_button.ButtonDown();
      // With a menu set, the press opens it at the click and returns early; the waiters do not get
      // the message.
      if (PopupMenu* menu = popup_menu) {
        const Point click{SignedLow(lparam), SignedHigh(uintptr_t(lparam))};
        PopupMenuTrack(menu, window, ClientToScreen(window, click));
        return 0;
      }
      break;
    case WM_RBUTTONUP:
      right_button.Up();
      break;
    case WM_MBUTTONDOWN:
      middle_button.ButtonDown();
      break;
    case WM_MBUTTONUP:
      middle_button.Up();
      break;
    case WM_MOUSEWHEEL:
      // One notch is 120: a delta of 240 adds 2, -120 takes 1 away, and less than a full notch
      // adds 0.
      wheel_count.fetch_add(SignedHigh(wparam) / WHEEL_DELTA);
      break;
    // A wparam of 1 marks a tracked popup menu, as opposed to the window's own menu.
    case WM_ENTERMENULOOP:
      // Thread priorities have no counterpart here; the GameThread keeps its own.
      if (wparam == 1) in_popup_menu = 1;
      break;
    case WM_EXITMENULOOP:
      MouseMessagesRemove(window);
      in_popup_menu = 0;
      if (layer_manager != nullptr) {
        // The menu has covered part of the picture, so the whole frame is marked and drawn again.
        DirtyRectAll(*layer_manager);
        WindowUpdateLocked(*this);
      }
      break;
    default:
      break;
  }
  return PassOn(window, message, wparam, lparam);
}

intptr_t WindowProcStatic(WindowHandle handle, uint32_t message, uintptr_t wparam,
                          intptr_t lparam) {
  auto* window = static_cast<Window*>(WindowUserDataGet(handle));
  // Messages for a handle with no Window attached get the default handling.
  if (window == nullptr) return DefaultWindowProc(handle, message, wparam, lparam);
  // Storing the handle here lets messages that arrive during creation find it set. A return of 0
  // would cancel the creation.
  if (message == WM_NCCREATE) {
    window->handle = handle;
    return 1;
  }
  // The last message a window gets; clearing the handle tells WindowDestroyRequest there is
  // nothing left to destroy.
  if (message == WM_NCDESTROY) {
    window->handle = kNoWindow;
    return 0;
  }
  return window->WindowProc(handle, message, wparam, lparam);
}

// MessageSend returns only after the message was handled, so the handle can be tested at once and
// the window's address stays valid throughout.
bool WindowCreateRequest(Window& window) {
  MessageSend(ApplicationWindowHandle(), MsgWindowCreate, 0, reinterpret_cast<intptr_t>(&window));
  return window.handle != kNoWindow;
}

bool WindowDestroyRequest(Window& window) {
  if (window.handle == kNoWindow) return true;
  MessageSend(ApplicationWindowHandle(), MsgWindowDestroy, 0, reinterpret_cast<intptr_t>(&window));
  return true;
}

namespace {

void FullScreenEnter(Window& window) {
  // Read before the switch; compared with the mode afterwards it shows whether the screen size
  // changed. From 1920x1080 to 640x480 sets the flag, a desktop already of that size does not.
  const DisplayMode before = DesktopModeGet();
  if (!DisplayFullScreenSet(window.handle, window.width, window.height)) {
    // Falls back to the window by the normal way, which also marks the layers dirty and reloads
    // the cursors.
    WindowFullScreenSet(window, false);
    return;
  }
  const DisplayMode after = DesktopModeGet();
  window.full_screen_mode_changed = before.width != after.width || before.height != after.height;
  WindowStyleSet(window.handle, WindowStyleGet(window.handle) | WS_VISIBLE);
  WindowFullScreenApply(window.handle, true);
  SystemEnvironmentGet().full_screen = 1;
}

void FullScreenLeave(Window& window) {
  // When the switch back fails, the full_screen flag and the window's placement stay as they are.
  if (!DisplayWindowedSet(window.handle)) return;
  SystemEnvironment& environment = SystemEnvironmentGet();
  const int32_t depth = environment.desktop_bits_per_pixel;
  if (depth > 0 && depth <= 8) return;  // such a desktop cannot show the game in a window
  // Only a real mode change takes time to undo; otherwise the screen may well be this size.
  if (window.full_screen_mode_changed) {
    // Ends as soon as the screen no longer has the window's size; after the last try it goes on
    // regardless.
    for (int i = 0; i < kModeRestoreTries; ++i) {
      const DisplayMode screen = DesktopModeGet();
      if (screen.width != window.width || screen.height != window.height) break;
      Sleep(kModeRestoreSliceMs);
    }
  }
  window.full_screen_mode_changed = false;
  // Reads the desktop size, so it must come after the wait; too early, it would centre in the
  // full-screen mode and give 0, 0.
  WindowCentreOnScreen(window);
  WindowFullScreenApply(window.handle, false);
  WindowPlacementRestore(window);
  environment.full_screen = 0;
}

}  // namespace

// Returns true whether or not the switch worked; the full_screen field of the environment holds
// the mode reached.
bool WindowFullScreenSet(Window& window, bool on) {
  if (on) {
    FullScreenEnter(window);
  } else {
    FullScreenLeave(window);
  }
  if (window.layer_manager != nullptr) DirtyRectAll(*window.layer_manager);
  CursorsReload(SystemEnvironmentGet());
  return true;
}

void WindowPlacementRestore(Window& window) {
  // The stored style starts as WS_POPUP without WS_VISIBLE, so the bit is taken from the current
  // style; otherwise a shown window would lose it.
  WindowStyleSet(window.handle, window.style | (WindowStyleGet(window.handle) & WS_VISIBLE));
  WindowPlace(window.handle, window.x, window.y, window.width, window.height);
  WindowShow(window.handle, true, false);
}

// A 640x480 window on a 1920x1080 screen goes to 640, 300. One larger than the screen gets
// negative coordinates.
void WindowCentreOnScreen(Window& window) {
  const DisplayMode screen = DesktopModeGet();
  window.x = (screen.width - window.width) / 2;
  window.y = (screen.height - window.height) / 2;
}

bool WindowShow(Window& window, bool show) {
  return WindowShow(window.handle, show, show);
}

// The order sets the priority: skipping works even in auto mode, while a fresh decide key or left
// click counts only outside it. The button is not asked when the decide key already answered.
bool WindowSkipCheck(Window& window) {
  if (window.cut_short_allowed != 1) return false;
  SystemEnvironment& environment = SystemEnvironmentGet();
  if (KeyListDown(environment.KeyInSkipKeys) || environment.skip_mode) return true;
  if (environment.auto_mode) return false;
  return window.decide_key.Fresh() || window.left_button.Fresh();
}

// Turns the composed frame into one-row rectangles covering all pixels that differ from the key
// colour. With columns 2 to 4 set in row 5, the result is left 2, top 5, right 5, bottom 6, the
// last two exclusive. Without a picture the list stays empty.
void WindowRegionBuild(Window& window) {
  WindowRegion& building = window.region_building;
  building.rects.clear();
  const Surface& frame = window.composed_frame;
  if (frame.colourPixels == nullptr || frame.width <= 0 || frame.height <= 0) return;
  constexpr uint32_t kColourMask = 0xFFFFFF;
  // The bottom row is stored first, so the key is the bottom-left pixel. The mask ignores the top
  // byte in every comparison.
  const uint32_t key = frame.colourPixels[0] & kColourMask;
  for (int32_t stored_row = 0; stored_row < frame.height; ++stored_row) {
    const int32_t y = frame.height - 1 - stored_row;
    const uint32_t* row = frame.Row(frame.colourPixels, y);
    for (int32_t x = 0; x < frame.width;) {
      if ((row[x] & kColourMask) == key) {
        ++x;
        continue;
      }
      const int32_t left = x;
      while (x < frame.width && (row[x] & kColourMask) != key) ++x;
      building.rects.push_back({left, y, x, y + 1});
    }
  }
}

bool WindowAnimationTick(Window& window, uint32_t elapsed, uint32_t motion_elapsed) {
  GraphicLayerManager* manager = window.layer_manager.get();
  if (window.destroyed || manager == nullptr) return false;
  // Runs before the dirty test, since it advances the layers; a rectangle left from an earlier
  // tick also counts as a change.
  const bool changed = GraphicLayersAnimate(*manager, elapsed, motion_elapsed);
  return changed || !DirtyRectEmpty(manager->dirtyRect);
}

uint32_t WindowAnimationNextChange(const Window& window) {
  const GraphicLayerManager* manager = window.layer_manager.get();
  // No layers will change, so there is no time to wait for.
  if (window.destroyed || manager == nullptr) return kInfinite;
  // A rectangle left dirty (presentation held, a movie playing) is tried at every tick.
  if (!DirtyRectEmpty(manager->dirtyRect)) return 0;
  return GraphicLayersNextChange(*manager);
}

void WindowPresent(Window& window, const WindowRect* rect) {
  // While Direct3D renders, the image is presented here only if shown_image_presenting is set.
  if (window.destroyed || (Direct3DRendering() && !window.shown_image_presenting)) return;
  if (rect != nullptr && (rect->right <= rect->left || rect->bottom <= rect->top)) return;
  FramePixels frame;
  const Surface& shown = window.shown_image;
  if (shown.colourPixels != nullptr && shown.bitDepth == kFrameBitDepth) {
    frame.pixels = reinterpret_cast<const uint8_t*>(shown.colourPixels);
    frame.width = shown.width;
    frame.height = shown.height;
    // Four bytes per pixel: a width of 640 gives 2560.
    frame.pitch = shown.width * 4;
    frame.bottom_up = true;  // surfaces keep their bottom row first
  }
  if (rect == nullptr) {
    WindowFramePresent(window.handle, frame);
    return;
  }
  const FrameRect dirty{rect->left, rect->top, rect->right, rect->bottom};
  WindowFramePresent(window.handle, frame, &dirty);
}

}  // namespace tarn
