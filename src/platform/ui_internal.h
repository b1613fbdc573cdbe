#pragma once

// Shared inside the window layer: the window table, the queues and the SDL event numbers.

#include <SDL.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/sync.h"
#include "platform/window_system.h"

namespace tarn::ui {

// A pointer position before the first mouse event: outside every game rectangle.
inline constexpr int32_t kPointerUnknown = -1;

struct PlatformWindow {
  uintptr_t id = 0;
  std::string class_name;
  WindowProcedure procedure = nullptr;
  void* user_data = nullptr;
  uint32_t style = 0;
  uint32_t ex_style = 0;
  int32_t x = 0, y = 0;
  // The game picture's size: mouse positions are mapped into it.
  int32_t width = 0, height = 0;
  WindowHandle parent = kNoWindow;
  SDL_Window* sdl = nullptr;
  uint32_t sdl_id = 0;
  SDL_GLContext gl = nullptr;
  bool full_screen = false;
  bool paint_pending = false;
  // Where the mouse last was, in game coordinates (moves, buttons and wheel keep it).
  Point pointer{kPointerUnknown, kPointerUnknown};
  bool focused = false;
  bool destroying = false;
};

struct PendingSend {
  Message message;
  // When set, run on the UI thread in place of a window procedure.
  std::function<intptr_t()>* call = nullptr;
  intptr_t result = 0;
  Event done{true, false};
};

// Messages of the loop itself, never dispatched to a window.
inline constexpr uint32_t kFenceMessage = 0xFFFF0001;
inline constexpr uint32_t kTerminateMessage = 0xFFFF0002;

struct UiState {
  std::mutex mutex;  // guards every field below
  std::thread::id ui_thread;
  bool video = false;
  uint32_t wake_event = 0;
  uint32_t fence_event = 0;
  uint32_t terminate_event = 0;
  std::map<uintptr_t, std::unique_ptr<PlatformWindow>> windows;
  uintptr_t next_id = 1;
  std::map<std::string, WindowProcedure> classes;
  // The child window with the keyboard focus; none: each top-level window keeps its own keys.
  WindowHandle focus = kNoWindow;
  std::deque<PendingSend*> sends;
  std::deque<Message> posted;
  std::deque<Message> input;
  bool quit = false;
  int quit_code = 0;
  bool ended = false;
  int cursor_count = 0;
  void (*terminate_handler)() = nullptr;
  // Held while a GL context is current on some thread and while an SDL window or context is
  // made or destroyed.
  std::recursive_mutex present_mutex;
};

UiState& State();
// Under State().mutex.
PlatformWindow* WindowFind(WindowHandle window);
PlatformWindow* WindowFindSdl(uint32_t sdl_id);

// Keeps the GL driver loaded once a context was made.
void GlDriverPin();

// For modal loops of the UI thread (popup menus): runs every pending send and posted message,
// then waits up to wait_ms for SDL events and offers each to `take` before the usual
// translation. False once the modal loop must end (quit message, termination signal).
bool ModalPump(uint32_t wait_ms, const std::function<bool(const SDL_Event&)>& take);

// The edit controls: whether any exists, their ImGui frame over their parents (each UI pass
// while one exists), and the SDL events they read (keys and text while focused, the mouse).
bool EditControlsExist();
void EditControlsFrame();
void EditControlEventTake(const SDL_Event& event);
// Under State().mutex: the visible child window of class "EDIT" under a game point, or null.
PlatformWindow* EditChildAt(const PlatformWindow& parent, Point point);

// Every SDL event of ours goes through here, so that a loop sleeping in SdlEventWait wakes.
bool SdlEventPush(SDL_Event& event);
// SDL_WaitEventTimeout without its 1 ms polling under drivers that cannot wait (offscreen,
// dummy, no display): those sleep until a push or the time-out.
bool SdlEventWait(SDL_Event* event, uint32_t wait_ms);

// The desktop mode of an SDL display index; all zero when there is none.
DisplayMode DesktopModeOf(int display);

// Translates one SDL event into messages appended to the input queue (under State().mutex).
void EventTranslate(const SDL_Event& event);

}  // namespace tarn::ui
