/*
 * Runs the window layer on one UI thread: a window table, message queues and the SDL event loop
 * behind them. Other threads queue a PendingSend or a posted message under the state mutex, wake
 * the loop with an SDL event, and for sends block until the result is set. MessageGet and
 * ModalPump take work from those queues and let SDL events be translated into the input queue.
 * UiThreadInit has to come first, since it records the UI thread and registers the wake events.
 * Window procedures are called with the state mutex released, because they call back into these
 * functions.
 */
#include "platform/window_system.h"

#include <SDL.h>
#include <dlfcn.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/cursor.h"
#include "platform/edit_control.h"
#include "platform/ui_internal.h"
#include "platform/win_constants.h"

namespace tarn {

namespace ui {

// The mutex inside is not recursive, so no function that takes it may be called while it is held.
// Where present_mutex is needed too, it is taken first.
UiState& State() {
  static UiState* state = new UiState;  // outlives every thread that may still post
  return *state;
}

// The pointer belongs to the table and is good only while the mutex is held, as DestroyTree may
// erase the entry afterwards. Handles are the table keys and are counted upwards, so an old handle
// does not come to name a newer window.
PlatformWindow* WindowFind(WindowHandle window) {
  auto& windows = State().windows;
  auto it = windows.find(uintptr_t(window));
  return it == windows.end() ? nullptr : it->second.get();
}

// Windows without an SDL window are passed over, because their sdl_id of 0 identifies nothing.
PlatformWindow* WindowFindSdl(uint32_t sdl_id) {
  for (auto& [id, window] : State().windows) {
    if (window->sdl != nullptr && window->sdl_id == sdl_id) return window.get();
  }
  return nullptr;
}

// The GL libraries, and every library loaded by then (the software driver's LLVM among them),
// stay loaded for the process's life: threads that once had a context current keep
// thread-specific data whose destructors live in them, SDL unloads the library with the last GL
// window, and an unloaded one left the leak checker reading dead thread-local blocks at exit.
// Also keeps the driver's one-time allocations reachable for the leak checker.
void GlDriverPin() {
  static std::atomic<bool> pinned{false};
  // The exchange lets the first caller through and turns later calls into no-ops.
  if (pinned.exchange(true)) return;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void*) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0') {
          // RTLD_NOLOAD loads nothing new and only adds the no-delete mark to a library that is
          // already there. The main program is listed with an empty name and is skipped.
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        }
        return 0;
      },
      nullptr);
}

}  // namespace ui

using ui::State;

namespace {

// Longest sleep of the loop in each state: about 60 frames a second while an edit control exists,
// 20 steps a second for an animated cursor, one second otherwise.
constexpr uint32_t kEditFrameMs = 16;
constexpr uint32_t kCursorStepMs = 50;
constexpr uint32_t kIdleWaitMs = 1000;

// Set after each push of ours, once the event is in SDL's queue.
Event& SdlPushed() {
  static Event* pushed = new Event(false, false);  // outlives every thread that may still post
  return *pushed;
}

// X11 and Wayland block in their own wait, and a push wakes it.
std::atomic<bool> sdl_waits{false};

// Relies on the mouse message numbers being contiguous, from 0x0200 to 0x020A.
bool IsMouseMessage(uint32_t message) {
  return message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
}

// Call it after the work is queued and the mutex released, as it locks the mutex itself. Before
// UiThreadInit and after shutdown the event number is 0 and nothing is pushed.
void WakeUiThread() {
  SDL_Event event{};
  {
    std::lock_guard lock(State().mutex);
    event.type = State().wake_event;
  }
  if (event.type != 0) ui::SdlEventPush(event);
}

// Under the state mutex: answers every waiting sender with 0.
void SendsRelease(std::unique_lock<std::mutex>& lock) {
  std::deque<ui::PendingSend*> sends;
  // The queue is emptied before the unlock, so nobody else can take these entries. They live on
  // the stacks of the waiting senders, so none is touched once its done is set. The lock is held
  // again on return.
  sends.swap(State().sends);
  lock.unlock();
  for (ui::PendingSend* send : sends) send->done.Set();
  lock.lock();
}

intptr_t Call(const Message& message) {
  WindowProcedure procedure = nullptr;
  {
    // Only the procedure pointer is copied under the lock. The call comes after it, since a
    // procedure may send messages, move the focus or destroy the window. A message for a window
    // that has gone gives 0.
    std::lock_guard lock(State().mutex);
    ui::PlatformWindow* window = ui::WindowFind(message.window);
    if (window != nullptr) procedure = window->procedure;
  }
  if (procedure == nullptr) return 0;
  return procedure(message.window, message.message, message.wparam, message.lparam);
}

// SDL video belongs to the UI thread: other threads hand it the work and wait. 0 once the loop
// has ended.
intptr_t UiCall(std::function<intptr_t()> call) {
  // Queueing here would block forever: the UI thread would wait for work that only it can do.
  if (IsUiThread()) return call();
  ui::PendingSend send;
  send.call = &call;
  {
    std::lock_guard lock(State().mutex);
    // Checked under the same lock as the push, so a send is either refused or still in the queue
    // when SendsRelease empties it. Otherwise a sender could wait on a loop that has stopped.
    if (State().ended) return 0;
    State().sends.push_back(&send);
  }
  WakeUiThread();
  send.done.Wait();
  return send.result;
}

// Sleeps for the first event only and then takes whatever else is queued without waiting. Edit
// controls read each event before the lock is taken, then EventTranslate runs under it.
void SdlEventsDrain(uint32_t wait_ms) {
  SDL_Event event;
  if (!ui::SdlEventWait(&event, wait_ms)) return;
  do {
    ui::EditControlEventTake(event);
    std::lock_guard lock(State().mutex);
    ui::EventTranslate(event);
  } while (SDL_PollEvent(&event));
}

void WindowRelease(ui::PlatformWindow& window) {
  // Waits until no thread has the GL context current. The context goes before its window, and the
  // cleared pointers make a second call harmless.
  std::lock_guard present(State().present_mutex);
  if (window.gl != nullptr) SDL_GL_DeleteContext(window.gl);
  if (window.sdl != nullptr) SDL_DestroyWindow(window.sdl);
  window.gl = nullptr;
  window.sdl = nullptr;
}

// A top-level window with a size shows on the screen; others are message targets only.
void SdlWindowMake(ui::PlatformWindow& window, const std::string& title) {
  // Without video, windows still exist in the table and receive messages.
  if (!State().video || window.parent != kNoWindow || window.width <= 0 || window.height <= 0) {
    return;
  }
  std::lock_guard present(State().present_mutex);
  const uint32_t flags = SDL_WINDOW_HIDDEN;
  window.sdl = SDL_CreateWindow(title.c_str(), window.x, window.y, window.width, window.height,
                                flags | SDL_WINDOW_OPENGL);
  // When no OpenGL window can be had, a plain one is made; gl then stays null. Either kind starts
  // hidden until WindowShow.
  if (window.sdl == nullptr) {
    window.sdl =
        SDL_CreateWindow(title.c_str(), window.x, window.y, window.width, window.height, flags);
  }
  if (window.sdl == nullptr) return;
  window.sdl_id = SDL_GetWindowID(window.sdl);
  if (SDL_GetWindowFlags(window.sdl) & SDL_WINDOW_OPENGL) {
    // SDL makes a new context current on the thread that created it, which is why it is released
    // again below.
    window.gl = SDL_GL_CreateContext(window.sdl);
    if (window.gl != nullptr) ui::GlDriverPin();
    // The context is made current only by the thread that presents.
    SDL_GL_MakeCurrent(window.sdl, nullptr);
  }
}

// Takes a window down from the top: WM_DESTROY to the window, then its children in full, then
// WM_NCDESTROY, and only then removal from the table. The window can therefore still be looked up
// in both messages.
void DestroyTree(WindowHandle handle) {
  std::vector<WindowHandle> children;
  {
    std::lock_guard lock(State().mutex);
    ui::PlatformWindow* window = ui::WindowFind(handle);
    // The flag stops a second teardown when a WM_DESTROY handler destroys the same window again.
    // It also ensures that the entry is still there for the erase below.
    if (window == nullptr || window->destroying) return;
    window->destroying = true;
    if (window->sdl != nullptr) SDL_HideWindow(window->sdl);
  }
  Call({handle, WM_DESTROY, 0, 0});
  {
    std::lock_guard lock(State().mutex);
    // Children are collected after WM_DESTROY because its handler may have added or destroyed
    // some. They are copied out since the recursion changes the table.
    for (auto& [id, window] : State().windows) {
      if (window->parent == handle) children.push_back(WindowHandle(id));
    }
  }
  for (WindowHandle child : children) DestroyTree(child);
  Call({handle, WM_NCDESTROY, 0, 0});
  std::unique_ptr<ui::PlatformWindow> removed;
  {
    std::lock_guard lock(State().mutex);
    // A focused window loses the focus silently here, without a WM_KILLFOCUS.
    if (State().focus == handle) State().focus = kNoWindow;
    auto it = State().windows.find(uintptr_t(handle));
    removed = std::move(it->second);
    State().windows.erase(it);
  }
  // Called with the state mutex released because it takes present_mutex. WindowFullScreenApply
  // takes the two in the order present, then state, and the reverse order here could deadlock.
  WindowRelease(*removed);
}

// Set by the watcher thread and not cleared again, so TerminationRequested stays true after the
// first signal.
std::atomic<bool> termination_requested{false};

// Waits in an ordinary thread rather than in a signal handler, so it may lock the mutex and push
// SDL events. The registered handler is not called here: it runs on the thread that pumps the
// messages.
void TerminationWatch(sigset_t signals) {
  for (;;) {
    int signal_number = 0;
    if (sigwait(&signals, &signal_number) != 0) continue;
    // Set before the push, so the request can be seen even when no event number is registered.
    termination_requested = true;
    SDL_Event event{};
    {
      std::lock_guard lock(State().mutex);
      event.type = State().terminate_event;
    }
    if (event.type != 0) ui::SdlEventPush(event);
  }
}

}  // namespace

bool ui::SdlEventPush(SDL_Event& event) {
  const bool pushed = SDL_PushEvent(&event) == 1;
  // Set after the push: a loop that woke earlier would poll an empty queue and go back to sleep. A
  // rejected push wakes it too, which costs one extra poll.
  SdlPushed().Set();
  return pushed;
}

bool ui::SdlEventWait(SDL_Event* event, uint32_t wait_ms) {
  if (sdl_waits) return SDL_WaitEventTimeout(event, int(wait_ms)) == 1;
  const uint32_t start = TickCountGet();
  // Polls before it checks the time, so an event that arrives during the last sleep is still
  // returned, and a wait of 0 polls once.
  for (;;) {
    if (SDL_PollEvent(event)) return true;
    // Unsigned subtraction survives a wrap of the tick count: from 0xFFFFFFF0 to 0x00000010 is 32
    // ms.
    const uint32_t elapsed = TickCountGet() - start;
    if (elapsed >= wait_ms) return false;
    SdlPushed().Wait(wait_ms - elapsed);
  }
}

// Makes the calling thread the UI thread and may be called again for a new session. Windows left
// over are destroyed first, then SDL is started, its queue emptied and the loop state reset. A
// missing display is reported but is no failure: the result depends on SDL's event system alone.
bool UiThreadInit() {
  auto& state = State();
  std::vector<WindowHandle> left;
  {
    std::lock_guard lock(state.mutex);
    for (auto& [id, window] : state.windows) left.push_back(WindowHandle(id));
  }
  // Children are in this list as well. Those that went with their parent are no longer found and
  // are skipped.
  for (WindowHandle window : left) DestroyTree(window);
  // SIGTERM must end the process (or reach our own watcher), not become an SDL quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (!SDL_WasInit(SDL_INIT_EVENTS)) SDL_InitSubSystem(SDL_INIT_EVENTS);
  // Video that is already running is kept; otherwise it is started here.
  const bool video = SDL_WasInit(SDL_INIT_VIDEO) || SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (!video) std::fprintf(stderr, "tarn: no display: %s\n", SDL_GetError());
  // SDL starts text input with the video; only a text-input box or a dialog's name line wants it.
  if (video) SDL_StopTextInput();
  // Events left from an earlier session (a test's) would name windows and fences that are gone.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  const char* driver = video ? SDL_GetCurrentVideoDriver() : nullptr;
  sdl_waits =
      driver != nullptr && (std::strcmp(driver, "x11") == 0 || std::strcmp(driver, "wayland") == 0);
  std::unique_lock lock(state.mutex);
  state.ui_thread = std::this_thread::get_id();
  state.video = video;
  if (state.wake_event == 0) {
    // Three consecutive numbers: if SDL returns 0x8000, they are 0x8000, 0x8001 and 0x8002. If
    // registration fails they stay 0, which those who push take as a sign not to.
    const uint32_t first = SDL_RegisterEvents(3);
    if (first != uint32_t(-1)) {
      state.wake_event = first;
      state.fence_event = first + 1;
      state.terminate_event = first + 2;
    }
  }
  // Senders from the earlier session are let go before ended is cleared and new work is accepted.
  SendsRelease(lock);
  state.posted.clear();
  state.input.clear();
  state.quit = false;
  state.quit_code = 0;
  state.ended = false;
  state.cursor_count = 0;
  // The system's edit control (the text-input box subclasses it).
  state.classes.emplace(kEditClassName, EditControlProc);
  return SDL_WasInit(SDL_INIT_EVENTS) != 0;
}

// Order matters here: refuse new sends, free the waiting ones, destroy the windows, zero the event
// numbers and only then quit SDL. The windows and GL contexts have to go while SDL is still
// running.
void UiThreadShutdown() {
  std::vector<WindowHandle> left;
  {
    std::unique_lock lock(State().mutex);
    State().ended = true;
    SendsRelease(lock);
    for (auto& [id, window] : State().windows) {
      // Only top-level windows are listed, because DestroyTree takes their children along.
      if (window->parent == kNoWindow) left.push_back(WindowHandle(id));
    }
  }
  for (WindowHandle window : left) DestroyTree(window);
  {
    std::lock_guard lock(State().mutex);
    State().video = false;
    State().wake_event = State().fence_event = State().terminate_event = 0;
  }
  SDL_Quit();
}

bool IsUiThread() {
  // Locks the state mutex, so ask before taking it, as the window functions below do.
  std::lock_guard lock(State().mutex);
  return State().ui_thread == std::this_thread::get_id();
}

// Serves one source per turn, in a fixed order: sends, posted messages, quit, input, paints, and
// then a sleep. Sends are answered in here and not returned. After each one the search starts
// again from the top, so work that a handler queued is seen in the same order.
bool MessageGet(Message* message) {
  auto& state = State();
  for (;;) {
    std::unique_lock lock(state.mutex);
    if (!state.sends.empty()) {
      ui::PendingSend* send = state.sends.front();
      state.sends.pop_front();
      // Unlocked because the call may queue more messages or create and destroy windows.
      lock.unlock();
      send->result = send->call != nullptr ? (*send->call)() : Call(send->message);
      send->done.Set();
      continue;
    }
    if (!state.posted.empty()) {
      *message = state.posted.front();
      state.posted.pop_front();
      return true;
    }
    // Tested after the posted queue, so messages posted before the quit are still delivered.
    if (state.quit) {
      // From here sends and posts are refused. Senders already waiting get 0 instead of blocking
      // on a loop that no longer runs.
      state.ended = true;
      SendsRelease(lock);
      *message = {kNoWindow, WM_QUIT, uintptr_t(state.quit_code), 0};
      return false;
    }
    if (!state.input.empty()) {
      // Fences travel in the input queue, so one is reached only after the input ahead of it has
      // been handed out.
      const Message next = state.input.front();
      state.input.pop_front();
      if (next.message == ui::kFenceMessage) {
        // Returned as a WM_NULL, so that a loop waiting for the fence sees it reached.
        reinterpret_cast<Event*>(next.lparam)->Set();
        *message = {kNoWindow, WM_NULL, 0, 0};
        return true;
      }
      if (next.message == ui::kTerminateMessage) {
        void (*handler)() = state.terminate_handler;
        // The handler runs unlocked, since it may well call QuitMessagePost, which locks the
        // mutex.
        lock.unlock();
        if (handler != nullptr) handler();
        continue;
      }
      *message = next;
      return true;
    }
    for (auto& [id, window] : state.windows) {
      if (window->paint_pending) {
        // Cleared before the message is returned, so an invalidation made while painting asks for
        // another paint. One window is served per call, lowest id first.
        window->paint_pending = false;
        *message = {WindowHandle(id), WM_PAINT, 0, 0};
        return true;
      }
    }
    lock.unlock();
    CursorAnimate(TickCountGet());
    // The time-out only bounds a wake-up lost to a full SDL queue; an edit control's caret
    // blinks in frames of its own, an animated cursor in its own steps.
    const bool editing = ui::EditControlsExist();
    if (editing) ui::EditControlsFrame();
    // A push from another thread ends the sleep early. Then the loop goes round and looks at the
    // queues again.
    SdlEventsDrain(editing ? kEditFrameMs : CursorAnimated() ? kCursorStepMs : kIdleWaitMs);
  }
}

// Differs from MessageGet in that it dispatches posted messages itself, returns no input and
// produces no WM_PAINT. Those wait for the outer loop.
bool ui::ModalPump(uint32_t wait_ms, const std::function<bool(const SDL_Event&)>& take) {
  auto& state = State();
  std::unique_lock lock(state.mutex);
  while (!state.sends.empty() || !state.posted.empty()) {
    if (!state.sends.empty()) {
      ui::PendingSend* send = state.sends.front();
      state.sends.pop_front();
      lock.unlock();
      send->result = send->call != nullptr ? (*send->call)() : Call(send->message);
      send->done.Set();
    } else {
      const Message posted = state.posted.front();
      state.posted.pop_front();
      lock.unlock();
      Call(posted);
    }
    // Both queues are tested again after every call, so messages queued by a handler are handled
    // in this pass too.
    lock.lock();
  }
  // Fences and terminations are the loop's own; other input waits for the modal loop's end.
  for (auto it = state.input.begin(); it != state.input.end();) {
    if (it->message == ui::kFenceMessage) {
      reinterpret_cast<Event*>(it->lparam)->Set();
      it = state.input.erase(it);
    } else if (it->message == ui::kTerminateMessage) {
      // Erased before the unlock so that the outer loop does not run the handler a second time.
      // The iterator is not used after this point.
      state.input.erase(it);
      void (*handler)() = state.terminate_handler;
      lock.unlock();
      if (handler != nullptr) handler();
      return false;
    } else {
      ++it;
    }
  }
  // The quit flag is left set, so the outer MessageGet still returns WM_QUIT when the modal loop
  // has closed.
  if (state.quit) return false;
  lock.unlock();
  CursorAnimate(TickCountGet());
  SDL_Event event;
  // A time-out is no reason to stop: true tells the caller to go round again.
  if (!ui::SdlEventWait(&event, wait_ms)) return true;
  do {
    // An event that was taken reaches neither the edit controls nor the translation. The continue
    // jumps to the loop condition, so the next event is still polled.
    if (take(event)) continue;
    ui::EditControlEventTake(event);
    std::lock_guard translate(state.mutex);
    ui::EventTranslate(event);
  } while (SDL_PollEvent(&event));
  return true;
}

// Keeps sends and posts served during long work on the UI thread. No event is claimed, so input is
// translated as usual and stays queued for the main loop.
bool MessagesServe(uint32_t wait_ms) {
  return ui::ModalPump(wait_ms, [](const SDL_Event&) { return false; });
}

intptr_t MessageDispatch(const Message& message) {
  return Call(message);
}

int QuitCodeGet() {
  std::lock_guard lock(State().mutex);
  return State().quit_code;
}

// Sets a flag rather than queueing a message. The first exit code stands and later calls change
// nothing.
void QuitMessagePost(int exit_code) {
  {
    std::lock_guard lock(State().mutex);
    if (State().quit) return;
    State().quit = true;
    State().quit_code = exit_code;
  }
  WakeUiThread();
}

// True once MessageGet has returned the quit or UiThreadShutdown has begun, until the next
// UiThreadInit.
bool MessageLoopEnded() {
  std::lock_guard lock(State().mutex);
  return State().ended;
}

// On the UI thread this is a direct call that overtakes everything queued. Other threads block
// until the loop answers, so pointers in the parameters stay valid meanwhile. The result 0 may
// also mean a missing window or an ended loop.
intptr_t MessageSend(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  if (IsUiThread()) return Call({window, message, wparam, lparam});
  ui::PendingSend send;
  send.message = {window, message, wparam, lparam};
  {
    std::lock_guard lock(State().mutex);
    if (State().ended || ui::WindowFind(window) == nullptr) return 0;
    State().sends.push_back(&send);
  }
  WakeUiThread();
  send.done.Wait();
  return send.result;
}

bool MessagePost(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  {
    std::lock_guard lock(State().mutex);
    // The window is looked up now and once more at dispatch. If it has gone by then, Call drops
    // the message.
    if (State().ended || ui::WindowFind(window) == nullptr) return false;
    State().posted.push_back({window, message, wparam, lparam});
  }
  WakeUiThread();
  return true;
}

// Clears only this window's mouse messages and keeps keys, fences and other windows' input. Events
// that SDL still holds are not translated yet and will arrive later.
void MouseMessagesRemove(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  for (auto* queue : {&State().posted, &State().input}) {
    std::erase_if(
        *queue, [&](const Message& m) { return m.window == window && IsMouseMessage(m.message); });
  }
}

bool WindowClassRegister(const WindowClassDesc& desc) {
  if (desc.procedure == nullptr) return false;
  std::lock_guard lock(State().mutex);
  // The first registration of a name wins. A repeat leaves the procedure unchanged and still
  // returns true.
  State().classes.emplace(desc.name, desc.procedure);
  return true;
}

// Makes the SDL window first, then enters the window in the table, then sends the creation
// messages, so the procedure can already use the handle.
WindowHandle WindowHandleCreate(const WindowCreateParams& params) {
  auto window = std::make_unique<ui::PlatformWindow>();
  window->class_name = params.class_name;
  window->user_data = params.user_data;
  window->style = params.style;
  window->ex_style = params.ex_style;
  window->x = params.x;
  window->y = params.y;
  window->width = params.width;
  window->height = params.height;
  window->parent = params.parent;
  WindowHandle handle;
  {
    std::lock_guard lock(State().mutex);
    auto cls = State().classes.find(params.class_name);
    // Checked before an id is taken or an SDL window made, so an unknown class leaves nothing
    // behind.
    if (cls == State().classes.end()) return kNoWindow;
    window->procedure = cls->second;
    window->id = State().next_id++;
    handle = WindowHandle(window->id);
  }
  // Runs outside the state mutex because it takes present_mutex. The window is not in the table
  // yet, so other threads cannot find it half made.
  SdlWindowMake(*window, Cp932ToUtf8(params.title));
  {
    std::lock_guard lock(State().mutex);
    State().windows.emplace(uintptr_t(handle), std::move(window));
  }
  const intptr_t user_data = reinterpret_cast<intptr_t>(params.user_data);
  // If WM_NCCREATE is refused, WM_CREATE is not sent. Either refusal goes through the normal
  // teardown, so the procedure still gets WM_DESTROY and WM_NCDESTROY.
  if (Call({handle, WM_NCCREATE, 0, user_data}) == 0 ||
      Call({handle, WM_CREATE, 0, user_data}) == -1) {
    WindowHandleDestroy(handle);
    return kNoWindow;
  }
  if (params.style & WS_VISIBLE) WindowShow(handle, true, false);
  return handle;
}

// Also gives true for a window whose destruction is already under way. DestroyTree then returns at
// once.
bool WindowHandleDestroy(WindowHandle window) {
  if (!WindowExists(window)) return false;
  DestroyTree(window);
  return true;
}

bool WindowIsBeingDestroyed(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  const ui::PlatformWindow* found = ui::WindowFind(window);
  // True from just before WM_DESTROY until the entry is erased, and false afterwards.
  return found != nullptr && found->destroying;
}

// Returns the old procedure so that a subclass can forward to it. The change applies from the next
// message, as Call copies the pointer before it calls.
WindowProcedure WindowProcedureSet(WindowHandle window, WindowProcedure procedure) {
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr || procedure == nullptr) return nullptr;
  const WindowProcedure previous = found->procedure;
  found->procedure = procedure;
  return previous;
}

// The lambda may hold references to the caller's variables, because UiCall returns only when the
// work is done or refused. Once the loop has ended, work from another thread is not run.
void UiThreadRun(const std::function<void()>& work) {
  UiCall([&] {
    work();
    return intptr_t(0);
  });
}

bool WindowFocusSet(WindowHandle window) {
  if (!IsUiThread()) return UiCall([window] { return intptr_t(WindowFocusSet(window)); }) != 0;
  WindowHandle previous = kNoWindow;
  {
    std::lock_guard lock(State().mutex);
    if (window != kNoWindow && ui::WindowFind(window) == nullptr) return false;
    previous = State().focus;
    // Stored before the messages go out, so a handler that asks WindowFocusGet sees the new
    // window.
    State().focus = window;
  }
  if (previous == window) return true;
  // The loser is told first, and each message carries the other window in wParam. Setting the same
  // focus again sends neither.
  if (previous != kNoWindow) Call({previous, WM_KILLFOCUS, uintptr_t(window), 0});
  if (window != kNoWindow) Call({window, WM_SETFOCUS, uintptr_t(previous), 0});
  return true;
}

WindowHandle WindowFocusGet() {
  std::lock_guard lock(State().mutex);
  return State().focus;
}

bool WindowExists(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  return ui::WindowFind(window) != nullptr;
}

void* WindowUserDataGet(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  return found == nullptr ? nullptr : found->user_data;
}

intptr_t DefaultWindowProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t) {
  switch (message) {
    case WM_NCCREATE:
      return 1;
    case WM_CLOSE:
      // Closing destroys by default. A procedure that wants to ask first has to handle WM_CLOSE
      // and not pass it on.
      WindowHandleDestroy(window);
      return 0;
    case WM_KEYUP:
      // The menu key asks for the context menu at the cursor.
      if (wparam == VK_APPS) MessageSend(window, WM_CONTEXTMENU, uintptr_t(window), -1);
      return 0;
    default:
      return 0;
  }
}

bool WindowShow(WindowHandle window, bool show, bool raise) {
  // The call is repeated on the UI thread, where this test no longer applies. If the loop has
  // ended, UiCall's 0 becomes false.
  if (!IsUiThread()) return UiCall([=] { return intptr_t(WindowShow(window, show, raise)); });
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return false;
  found->style = show ? (found->style | WS_VISIBLE) : (found->style & ~WS_VISIBLE);
  if (found->sdl != nullptr) {
    if (show) {
      SDL_ShowWindow(found->sdl);
      if (raise) SDL_RaiseWindow(found->sdl);
    } else {
      SDL_HideWindow(found->sdl);
    }
  }
  // A child has no SDL window, so for it only the style bit and this repaint take effect.
  if (show) found->paint_pending = true;
  return true;
}

// The size goes to the SDL window only. The stored width and height stay as they are, because they
// describe the game picture that mouse positions map to.
bool WindowPlace(WindowHandle window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!IsUiThread()) {
    return UiCall([=] { return intptr_t(WindowPlace(window, x, y, width, height)); });
  }
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return false;
  found->x = x;
  found->y = y;
  // In full screen the new position is only remembered and the SDL window is left alone.
  if (found->sdl != nullptr && !found->full_screen) {
    SDL_SetWindowSize(found->sdl, width, height);
    SDL_SetWindowPosition(found->sdl, x, y);
  }
  return true;
}

bool WindowTitleSet(WindowHandle window, std::string_view cp932_title) {
  if (!IsUiThread()) {
    // An owned copy for the lambda to capture. The conversion to UTF-8, which SDL expects, happens
    // on the UI thread.
    const std::string title(cp932_title);
    return UiCall([=] { return intptr_t(WindowTitleSet(window, title)); });
  }
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return false;
  if (found->sdl != nullptr) SDL_SetWindowTitle(found->sdl, Cp932ToUtf8(cp932_title).c_str());
  return true;
}

bool WindowIconSet(WindowHandle window, const std::vector<uint32_t>& pixels, int32_t width,
                   int32_t height) {
  // The surface below reads width * height pixels from this buffer, so the count has to match: 32
  // by 32 needs 1024.
  if (width < 1 || height < 1 || pixels.size() != size_t(width) * size_t(height)) return false;
  if (!IsUiThread()) {
    return UiCall([=] { return intptr_t(WindowIconSet(window, pixels, width, height)); });
  }
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return false;
  if (found->sdl == nullptr) return true;
  // Pixels are 0xAARRGGBB, with width * 4 bytes to a row. The surface borrows the vector's memory,
  // and SDL_SetWindowIcon makes its own copy, so the surface can be freed right after.
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceFrom(const_cast<uint32_t*>(pixels.data()), width, height, 32, width * 4,
                               0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000);
  if (icon == nullptr) return false;
  SDL_SetWindowIcon(found->sdl, icon);
  SDL_FreeSurface(icon);
  return true;
}

uint32_t WindowStyleGet(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  return found == nullptr ? 0 : found->style;
}

void WindowStyleSet(WindowHandle window, uint32_t style) {
  if (!IsUiThread()) {
    UiCall([=] {
      WindowStyleSet(window, style);
      return intptr_t(0);
    });
    return;
  }
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return;
  // Replaces the whole style. Only the caption bits reach SDL, as the border; changing WS_VISIBLE
  // here neither shows nor hides the window.
  found->style = style;
  if (found->sdl != nullptr) {
    SDL_SetWindowBordered(found->sdl, (style & WS_CAPTION) ? SDL_TRUE : SDL_FALSE);
  }
}

bool WindowFullScreenApply(WindowHandle window, bool on) {
  if (!IsUiThread()) return UiCall([=] { return intptr_t(WindowFullScreenApply(window, on)); });
  // Holds off a presenting thread while the window changes size. It must come before the state
  // mutex, or the two could deadlock.
  std::lock_guard present(State().present_mutex);
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return false;
  if (found->sdl != nullptr &&
      SDL_SetWindowFullscreen(found->sdl, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    return false;
  }
  found->full_screen = on;
  found->paint_pending = true;
  return true;
}

bool WindowIsFullScreen(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  return found != nullptr && found->full_screen;
}

void WindowInvalidate(WindowHandle window) {
  {
    std::lock_guard lock(State().mutex);
    ui::PlatformWindow* found = ui::WindowFind(window);
    if (found == nullptr) return;
    found->paint_pending = true;
  }
  // The UI thread needs no wake-up, since it looks at the paint flags before it next sleeps.
  if (!IsUiThread()) WakeUiThread();
}

Point ClientToScreen(WindowHandle window, Point point) {
  std::lock_guard lock(State().mutex);
  for (ui::PlatformWindow* found = ui::WindowFind(window); found != nullptr;
       found = ui::WindowFind(found->parent)) {
    // Adds the position of the window and of each parent. A full-screen window adds nothing, as it
    // starts at the screen's origin. Point (1, 2) in a child at (10, 20) of a parent at (100, 50)
    // becomes (111, 72).
    if (!found->full_screen) {
      point.x += found->x;
      point.y += found->y;
    }
  }
  return point;
}

Point CursorScreenPositionGet(WindowHandle window) {
  Point pointer{ui::kPointerUnknown, ui::kPointerUnknown};
  {
    std::lock_guard lock(State().mutex);
    if (ui::PlatformWindow* found = ui::WindowFind(window)) pointer = found->pointer;
  }
  // Called after the lock has been released, because ClientToScreen takes it again.
  return ClientToScreen(window, pointer);
}

bool WindowHasFocus(WindowHandle window) {
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  return found != nullptr && found->focused;
}

bool CursorPositionSet(WindowHandle window, Point game_point) {
  if (!IsUiThread()) return UiCall([=] { return intptr_t(CursorPositionSet(window, game_point)); });
  std::lock_guard lock(State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr) return false;
  // Remembered even without an SDL window, so later position queries agree with the request.
  found->pointer = game_point;
  if (found->sdl == nullptr) return true;
  int area_width = found->width, area_height = found->height;
  // The window on the screen may differ in size from the game picture, so the point is scaled
  // through the viewport before the cursor is moved.
  SDL_GetWindowSize(found->sdl, &area_width, &area_height);
  const Viewport viewport = ViewportFit(area_width, area_height, found->width, found->height);
  const Point area = ViewportFromGame(viewport, found->width, found->height, game_point);
  SDL_WarpMouseInWindow(found->sdl, area.x, area.y);
  return true;
}

Point ScreenToClient(WindowHandle window, Point point) {
  // The screen position of the client origin is the whole offset: with an origin at (110, 70),
  // screen (111, 72) gives (1, 2).
  const Point origin = ClientToScreen(window, {0, 0});
  return {point.x - origin.x, point.y - origin.y};
}

namespace {

// A four-byte format counts as 32 bits even where SDL calls it 24 (XRGB).
DisplayMode DisplayModeOf(const SDL_DisplayMode& sdl_mode) {
  // XRGB8888 has 24 colour bits in 4 bytes and is reported as 32. RGB565 keeps its 16.
  const int bytes = SDL_BYTESPERPIXEL(sdl_mode.format);
  return {sdl_mode.w, sdl_mode.h, bytes == 4 ? 32 : int32_t(SDL_BITSPERPIXEL(sdl_mode.format))};
}

}  // namespace

DisplayMode ui::DesktopModeOf(int display) {
  SDL_DisplayMode sdl_mode;
  if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(display, &sdl_mode) != 0) return {};
  return DisplayModeOf(sdl_mode);
}

bool DisplayModeGet(int index, DisplayMode* mode) {
  // Modes are those of display 0. The negative test comes first, so a bad index does not reach
  // SDL.
  if (!SDL_WasInit(SDL_INIT_VIDEO) || index < 0 || index >= SDL_GetNumDisplayModes(0)) {
    return false;
  }
  SDL_DisplayMode sdl_mode;
  if (SDL_GetDisplayMode(0, index, &sdl_mode) != 0) return false;
  // Some drivers (offscreen) list one mode without a size: it is the desktop's.
  if (sdl_mode.w <= 0 || sdl_mode.h <= 0 || sdl_mode.format == 0) {
    *mode = DesktopModeGet();
    return mode->width > 0;
  }
  *mode = DisplayModeOf(sdl_mode);
  return true;
}

DisplayMode DesktopModeGet() {
  return ui::DesktopModeOf(0);
}

// Finds the largest centred rectangle with the game's proportions. For a 1920 by 1080 area and a
// 640 by 480 game, the height limits: the width is 1080 * 640 / 480 = 1440 and x is (1920 - 1440)
// / 2 = 240.
Viewport ViewportFit(int32_t area_width, int32_t area_height, int32_t game_width,
                     int32_t game_height) {
  // Without usable sizes there are no proportions to keep, so the whole area is used, with
  // negative sizes raised to 0.
  if (area_width <= 0 || area_height <= 0 || game_width <= 0 || game_height <= 0) {
    return {0, 0, std::max(area_width, 0), std::max(area_height, 0)};
  }
  // Compare area_width / area_height with game_width / game_height without rounding.
  Viewport viewport;
  // Cross-multiplied in 64 bits to avoid overflow. An 800 by 800 area gives 384000 <= 512000, so
  // the width limits: 800 by 600, with y at 100.
  if (int64_t(area_width) * game_height <= int64_t(area_height) * game_width) {
    viewport.width = area_width;
    viewport.height = int32_t(int64_t(area_width) * game_height / game_width);
  } else {
    viewport.height = area_height;
    viewport.width = int32_t(int64_t(area_height) * game_width / game_height);
  }
  viewport.x = (area_width - viewport.width) / 2;
  viewport.y = (area_height - viewport.height) / 2;
  return viewport;
}

// The result is not clamped, so positions in the borders fall outside the game's range. With the
// picture at x 240 and 1440 wide for 640 game pixels, 243 maps to 1 and 239 to -1; plain
// truncation would turn 239 into 0, inside the picture.
Point ViewportToGame(const Viewport& viewport, int32_t game_width, int32_t game_height, Point p) {
  if (viewport.width <= 0 || viewport.height <= 0) return p;
  auto map = [](int32_t v, int32_t origin, int32_t size, int32_t game) {
    const int64_t scaled = int64_t(v - origin) * game;
    // Floor division, so that positions left of the picture stay negative.
    return int32_t(scaled >= 0 ? scaled / size : -((-scaled + size - 1) / size));
  };
  return {map(p.x, viewport.x, viewport.width, game_width),
          map(p.y, viewport.y, viewport.height, game_height)};
}

// Counterpart of ViewportToGame. In the same viewport game x 1 is 2.25 pixels in and becomes 240 +
// 3 = 243, which maps back to 1, while 242 would map to 0.
Point ViewportFromGame(const Viewport& viewport, int32_t game_width, int32_t game_height, Point p) {
  if (viewport.width <= 0 || viewport.height <= 0 || game_width <= 0 || game_height <= 0) return p;
  auto map = [](int32_t g, int32_t origin, int32_t size, int32_t game) {
    const int64_t scaled = int64_t(g) * size;
    // Ceiling division: the smallest area position whose floor maps back to g.
    const int64_t step = scaled >= 0 ? (scaled + game - 1) / game : -(-scaled / game);
    return int32_t(origin + step);
  };
  return {map(p.x, viewport.x, viewport.width, game_width),
          map(p.y, viewport.y, viewport.height, game_height)};
}

// A counter, not a switch: after two hides the count is -2, and two shows are needed to see the
// cursor again. The cursor is visible from 0 upwards.
int CursorDisplayCountChange(bool show) {
  std::lock_guard lock(State().mutex);
  int& count = State().cursor_count;
  count += show ? 1 : -1;
  if (State().video) SDL_ShowCursor(count >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return count;
}

bool TerminationRequested() {
  return termination_requested;
}

// Call this before other threads start: one that already runs keeps its own mask and could still
// receive the signals. The handler is stored first, so it is in place for the first signal.
void TerminationWatchStart(void (*handler)()) {
  {
    std::lock_guard lock(State().mutex);
    State().terminate_handler = handler;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  // Threads started later inherit the mask, so only the watcher receives these signals.
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  // Detached because the watcher loops for the life of the process. It gets its own copy of the
  // signal set, since this one ends with the function.
  std::thread(TerminationWatch, signals).detach();
}

}  // namespace tarn

// SDL keeps a few allocations of its own past SDL_Quit, and so does the D-Bus connection it
// opens on a real display.
extern "C" const char* __lsan_default_suppressions() {
  // LeakSanitizer looks this function up by its C name. Each line is a pattern, and leaks whose
  // stack passes through a matching library are not reported.
  return "leak:libSDL2\nleak:libdbus-1\n";
}
