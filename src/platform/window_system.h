#pragma once

// Windows and their messages, shaped after what the engine expects of Win32. The main thread is
// the UI thread: it alone creates, places and destroys windows and runs the message loop. Any
// thread may send (blocking, with the result) or post messages.
//
// A top-level window with a size gets an SDL window with a GL context for presentation; a
// window of size 0 (the application window) and a child window are message targets only.
// Mouse messages carry game-window coordinates: in full screen the picture is scaled to fit,
// aspect kept and centred, and positions are mapped back by the inverse of that viewport.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

enum class WindowHandle : uintptr_t {};
inline constexpr WindowHandle kNoWindow{};

using WindowProcedure = intptr_t (*)(WindowHandle window, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam);

struct Message {
  WindowHandle window = kNoWindow;
  uint32_t message = 0;
  uintptr_t wparam = 0;
  intptr_t lparam = 0;
};

// --- The UI thread and its loop ---

// Called once by the UI thread (also again by tests, which then start a fresh session): makes
// the calling thread the UI thread, initialises SDL video and events, empties the queues.
bool UiThreadInit();
// Destroys every remaining window and shuts SDL video down.
void UiThreadShutdown();
bool IsUiThread();

// Blocks until a message is to be dispatched. Messages sent from other threads are handled
// inside (they are never returned). False at the quit message: the loop has ended, and from
// then on sends from other threads return 0 at once.
bool MessageGet(Message* message);
intptr_t MessageDispatch(const Message& message);
// The quit message's parameter.
int QuitCodeGet();
void QuitMessagePost(int exit_code);
bool MessageLoopEnded();

// From the UI thread the procedure is called directly; from another thread the message is
// queued for the UI thread and the caller waits for its result. 0 when the window does not
// exist or the loop has ended.
intptr_t MessageSend(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// False when the window does not exist or the loop has ended.
bool MessagePost(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);
// Drops queued mouse messages of a window (after a popup menu).
void MouseMessagesRemove(WindowHandle window);

// --- Window classes and windows ---

// The system's edit control, a class that exists without registration.
inline constexpr const char* kEditClassName = "EDIT";

struct WindowClassDesc {
  std::string name;
  WindowProcedure procedure = nullptr;
};
// A second registration of a name keeps the first (as the system does).
bool WindowClassRegister(const WindowClassDesc& desc);

struct WindowCreateParams {
  uint32_t ex_style = 0;
  std::string class_name;
  std::string title;  // CP932
  uint32_t style = 0;
  int32_t x = 0, y = 0;
  int32_t width = 0, height = 0;  // client size
  WindowHandle parent = kNoWindow;
  // Stored with the handle before the first message (WM_NCCREATE carries it as lParam).
  void* user_data = nullptr;
};
// UI thread. Sends WM_NCCREATE and WM_CREATE; kNoWindow when the class is unknown or a
// procedure refuses creation (0 from WM_NCCREATE, -1 from WM_CREATE).
WindowHandle WindowHandleCreate(const WindowCreateParams& params);
// UI thread. Sends WM_DESTROY to the window and then its children, then WM_NCDESTROY; the
// handle is invalid afterwards. False when it does not exist.
bool WindowHandleDestroy(WindowHandle window);
bool WindowExists(WindowHandle window);
// True while WM_DESTROY and WM_NCDESTROY of the window's own destruction run (a posted WM_DESTROY
// is only a message).
bool WindowIsBeingDestroyed(WindowHandle window);
void* WindowUserDataGet(WindowHandle window);

// The default processing: WM_CLOSE destroys the window, the menu key's release sends
// WM_CONTEXTMENU with lParam -1; everything else gives 0.
intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wparam,
                           intptr_t lparam);

// From another thread these run on the UI thread while the caller waits (false once the loop
// has ended).
bool WindowShow(WindowHandle window, bool show, bool raise);
// Client position on the screen and client size.
bool WindowPlace(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height);
bool WindowTitleSet(WindowHandle window, std::string_view cp932_title);
// The window's big and small icon from 0xAARRGGBB pixels, rows from the top; any thread (it
// runs on the UI thread). False when the window does not exist or the picture is empty.
bool WindowIconSet(WindowHandle window, const std::vector<uint32_t>& pixels, int32_t width,
                   int32_t height);
uint32_t WindowStyleGet(WindowHandle window);
void WindowStyleSet(WindowHandle window, uint32_t style);
// Desktop full screen: the window covers the screen, the picture is scaled to fit.
bool WindowFullScreenApply(WindowHandle window, bool on);
bool WindowIsFullScreen(WindowHandle window);
// Queues a WM_PAINT for the window (one at a time).
void WindowInvalidate(WindowHandle window);

struct Point {
  int32_t x = 0, y = 0;
};
// Game-window coordinates to the screen and back (the client origin is the window position).
Point ClientToScreen(WindowHandle window, Point point);
Point ScreenToClient(WindowHandle window, Point point);
// The mouse position as the window's events last told it, on the screen (GetCursorPos); any
// thread. Before the first mouse event it lies outside the game picture.
Point CursorScreenPositionGet(WindowHandle window);
// Whether the window has the keyboard focus (is the foreground window); any thread.
bool WindowHasFocus(WindowHandle window);
// Moves the mouse to a game-window point (through the picture's viewport in full screen) and
// makes it the window's pointer position; any thread (it runs on the UI thread). False when the
// window does not exist.
bool CursorPositionSet(WindowHandle window, Point game_point);

// --- The screen ---

struct DisplayMode {
  int32_t width = 0, height = 0, bits_per_pixel = 0;
};
// Display modes from index 0; false past the last.
bool DisplayModeGet(int index, DisplayMode* mode);
// The desktop's present mode (what the system's device capabilities report).
DisplayMode DesktopModeGet();

// The picture of a game of game_width × game_height inside a window area of the given size:
// scaled to fit, aspect kept, centred.
struct Viewport {
  int32_t x = 0, y = 0, width = 0, height = 0;
};
Viewport ViewportFit(int32_t area_width, int32_t area_height, int32_t game_width,
                     int32_t game_height);
// A window-area position back to game coordinates through the viewport.
Point ViewportToGame(const Viewport& viewport, int32_t game_width, int32_t game_height, Point p);
// A game position to the window area: the first area pixel that maps back to it.
Point ViewportFromGame(const Viewport& viewport, int32_t game_width, int32_t game_height, Point p);

// The platform's cursor display count (ShowCursor): the cursor shows while it is 0 or more.
// UI thread. Returns the new count.
int CursorDisplayCountChange(bool show);

// --- Termination ---

// SIGTERM, SIGINT and SIGHUP are taken by a watcher thread instead of ending the process; on
// one, `handler` runs on the UI thread inside the loop. Call before any other thread starts.
void TerminationWatchStart(void (*handler)());
// Whether such a signal arrived (modal loops of their own end on it).
bool TerminationRequested();

}  // namespace tarn
