#pragma once

// The engine's windows. A Window object outlives its handle: the handle is made and destroyed
// on the UI thread only, which the GameThread asks through the ApplicationWindow. The base
// procedure counts input, paints, serves the private messages by which the GameThread borrows
// the UI thread, and hands every message it does not consume to the registered waiters.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/surface.h"
#include "platform/window_system.h"
#include "shell/window_waiter.h"

namespace tarn {

class Cursor;
class PopupMenu;
class GraphicLayerManager;

// A count the UI thread raises and the copy the GameThread last took note of.
struct InputCounter {
  std::atomic<uint8_t> down{0};
  std::atomic<int32_t> count{0};
  // GameThread only.
  int32_t last_seen = 0;

  // Keys count once per press however long they are held.
  void KeyDown() {
    if (down.exchange(1) == 0) count.fetch_add(1);
  }
  void ButtonDown() {
    down = 1;
    count.fetch_add(1);
  }
  void Up() { down = 0; }
  bool Fresh() const { return count.load() != last_seen; }
  void Consume() { last_seen = count.load(); }
};

// The 16 waiter slots. Forwarding runs on the UI thread; adding and removing on any thread.
// A removal from another thread waits until a call of that waiter in progress has returned,
// so its owner may free it as soon as the removal returns.
class WindowWaiterTable {
 public:
  static constexpr int kCapacity = 16;

  bool Add(WindowWaiter* waiter);
  // False when it was not registered.
  bool Remove(WindowWaiter* waiter);
  void Forward(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
  // Each registered waiter, in slot order (for WM_DESTROY).
  std::array<WindowWaiter*, kCapacity> Snapshot();
  int Count();

 private:
  std::mutex mutex_;
  std::condition_variable call_ended_;
  std::array<WindowWaiter*, kCapacity> slots_{};
  // 1 + the highest occupied slot at the last addition; slots below it may be empty.
  int count_ = 0;
  WindowWaiter* calling_ = nullptr;
};

// A shaped window's outline: the union of one-row rectangles (client coordinates, rows from
// the top, right and bottom exclusive).
struct WindowRegion {
  std::vector<SurfaceRect> rects;
};

class Window {
 public:
  Window();
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  virtual intptr_t WindowProc(WindowHandle handle, uint32_t message, uintptr_t wparam,
                              intptr_t lparam);
  // UI thread: true when a handle was created.
  virtual bool WindowCreate();
  // UI thread.
  virtual void WindowDestroy();

  std::atomic<WindowHandle> handle{kNoWindow};
  // The GameThread takes it away and gives it back (SubMenuScript) while the UI thread reads it.
  std::atomic<PopupMenu*> popup_menu{nullptr};
  bool has_menu_bar = false;
  // The region the window has, and the one being built from the composed frame.
  WindowRegion region;
  WindowRegion region_building;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  // The client size and the window position.
  int32_t height = 0;
  int32_t width = 0;
  int32_t x = 0;
  int32_t y = 0;
  WindowHandle parent = kNoWindow;
  std::string class_name;
  // The caption (CP932): the GameThread sets it, saves read it, also from the UI thread's menu.
  std::string TitleGet() const;
  void TitleSet(std::string_view cp932_title);
  uint8_t shaped = 0;
  // While 1, presentation shows nothing.
  std::atomic<uint8_t> drawing_held{0};
  std::atomic<uint8_t> in_popup_menu{0};
  // Set by the GameThread (CursorLoad), applied by the UI thread.
  std::atomic<const Cursor*> cursor{nullptr};
  // Whether a running transition or effect may be cut short.
  std::atomic<uint8_t> cut_short_allowed{0};
  // While a transition draws the frames itself in Direct3D rendering, WindowPresent shows the
  // shown image.
  std::atomic<uint8_t> shown_image_presenting{0};
  std::unique_ptr<Window> child_window;
  std::atomic<uint8_t> cursor_hidden{0};
  // Window-sized, 32 bits: what is on screen, where the layers are composed, and the picture
  // without the effect layers that DrawStop keeps while weather particles are on.
  Surface shown_image;
  Surface composed_frame;
  Surface spare_image;
  // Whose layers the window shows; replaced by the GameThread under the render lock.
  std::unique_ptr<GraphicLayerManager> layer_manager;
  WindowWaiterTable waiters;
  InputCounter decide_key;
  InputCounter window_erase_key;
  InputCounter left_button;
  InputCounter right_button;
  InputCounter middle_button;
  // Signed wheel notches.
  std::atomic<int32_t> wheel_count{0};
  std::atomic<uint8_t> movie_playing{0};
  std::atomic<uint8_t> destroyed{0};
  // Whether entering full screen changed the display mode (only then is there a mode change
  // to wait for on leaving it).
  bool full_screen_mode_changed = false;

 protected:
  mutable std::mutex title_lock_;
  std::string title_;
  // The waiters and the platform's default processing.
  intptr_t PassOn(WindowHandle handle, uint32_t message, uintptr_t wparam, intptr_t lparam);

 private:
  intptr_t PrivateMessage(WindowHandle handle, uint32_t message, uintptr_t wparam, intptr_t lparam,
                          bool* handled);
  void KeyDown(WindowHandle handle, uint32_t virtual_key, intptr_t lparam);
  void KeyUp(uint32_t virtual_key);
  void Destroying(WindowHandle handle);
  void Paint();
};

// The window class name of every engine window but the text-input box.
inline constexpr const char* kWindowClassName = "TarnWindowClass";

// The procedure registered for every class: hands each message to the object created with the
// handle.
intptr_t WindowProcStatic(WindowHandle handle, uint32_t message, uintptr_t wparam, intptr_t lparam);

// GameThread: the UI thread makes (or destroys) the window's handle; true when the message was
// served.
bool WindowCreateRequest(Window& window);
bool WindowDestroyRequest(Window& window);

bool WindowFullScreenSet(Window& window, bool on);
bool WindowShow(Window& window, bool show);
// The window's own style, position and client size on its handle again, shown.
void WindowPlacementRestore(Window& window);
// Places the window's size in the middle of the desktop.
void WindowCentreOnScreen(Window& window);
// One frame-clock tick of the window's layers: true when something is to be presented. Motion
// advances by `motion_elapsed`, sprite frames by `elapsed`.
bool WindowAnimationTick(Window& window, uint32_t elapsed, uint32_t motion_elapsed);
// Milliseconds until a tick would have something to present (0: at once, kInfinite: never
// without a change from outside); the caller holds the render lock.
uint32_t WindowAnimationNextChange(const Window& window);
// Whether a transition or effect is to end at once.
bool WindowSkipCheck(Window& window);
struct WindowRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Frame clock: the region being built becomes every run of pixels of the composed frame whose
// colour differs from that of its first stored pixel (the bottom-left one).
void WindowRegionBuild(Window& window);
// Shows the window's picture for the rectangle (nullptr: the whole window).
void WindowPresent(Window& window, const WindowRect* rect);
bool WindowWaiterAdd(Window& window, WindowWaiter* waiter);
void WindowWaiterRemove(Window& window, WindowWaiter* waiter);
// Every registered waiter receives kWaiterWakeMessage, which ends its wait.
void WindowWaitersWake(Window& window);

}  // namespace tarn
