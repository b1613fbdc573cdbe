/*
 * Builds SDL events by hand and pushes them through ui::SdlEventPush, so the UI loop meets them in
 * its ordinary event queue. Window handles are first turned into SDL window ids under the state
 * mutex, which is released again before the push. The resize and size helpers work on the SDL
 * window directly instead. TestEventFence is called after the pushes, when a test needs their
 * effects to be visible.
 */
#include "platform/ui_test_seam.h"

#include <algorithm>

#include <string>

#include "platform/ui_internal.h"

namespace tarn {

namespace {

// Gives 0 for an unknown handle or a window without an SDL window. It takes the state mutex
// itself, so a caller must not hold it.
uint32_t SdlIdOf(WindowHandle window) {
  std::lock_guard lock(ui::State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  return found == nullptr ? 0 : found->sdl_id;
}

}  // namespace

bool TestKeyPush(WindowHandle window, std::string_view key_name, bool down, bool repeat) {
  const SDL_Scancode code = SDL_GetScancodeFromName(std::string(key_name).c_str());
  // An unknown name pushes nothing and gives false, so a misspelt key shows up in the test.
  if (code == SDL_SCANCODE_UNKNOWN) return false;
  SDL_Event event{};
  event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  event.key.windowID = SdlIdOf(window);
  event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = SDL_GetKeyFromScancode(code);
  return ui::SdlEventPush(event) == 1;
}

void TestMouseButtonPush(WindowHandle window, int button, int x, int y, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  event.button.windowID = SdlIdOf(window);
  event.button.button = uint8_t(button);
  event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = x;
  event.button.y = y;
  ui::SdlEventPush(event);
}

void TestMouseMovePush(WindowHandle window, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEMOTION;
  event.motion.windowID = SdlIdOf(window);
  event.motion.x = x;
  event.motion.y = y;
  ui::SdlEventPush(event);
}

void TestWheelPush(WindowHandle window, float steps, int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEWHEEL;
  event.wheel.windowID = SdlIdOf(window);
  // The whole-step field truncates while preciseY keeps the fraction: 0.5 gives y 0 and preciseY
  // 0.5.
  event.wheel.y = int(steps);
  event.wheel.preciseY = steps;
  event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
  event.wheel.mouseX = x;
  event.wheel.mouseY = y;
  ui::SdlEventPush(event);
}

void TestWindowClosePush(WindowHandle window) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SdlIdOf(window);
  event.window.event = SDL_WINDOWEVENT_CLOSE;
  ui::SdlEventPush(event);
}

void TestTextInputPush(WindowHandle window, std::string_view utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  event.text.windowID = SdlIdOf(window);
  // One byte of SDL's fixed text buffer is kept for the terminator, which the zeroed event already
  // supplies. Longer text is cut by bytes.
  const size_t length = std::min(utf8.size(), sizeof event.text.text - 1);
  std::copy_n(utf8.data(), length, event.text.text);
  ui::SdlEventPush(event);
}

void TestFocusPush(WindowHandle window, bool gained) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.windowID = SdlIdOf(window);
  event.window.event = gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  ui::SdlEventPush(event);
}

bool TestWindowResize(WindowHandle window, int width, int height) {
  bool resized = false;
  // SDL window calls belong to the UI thread. If the loop has ended, the work does not run and
  // resized stays false.
  UiThreadRun([&] {
    std::lock_guard lock(ui::State().mutex);
    ui::PlatformWindow* found = ui::WindowFind(window);
    if (found == nullptr || found->sdl == nullptr) return;
    SDL_SetWindowSize(found->sdl, width, height);
    resized = true;
  });
  return resized;
}

bool TestWindowAreaSizeGet(WindowHandle window, int* width, int* height) {
  std::lock_guard lock(ui::State().mutex);
  ui::PlatformWindow* found = ui::WindowFind(window);
  if (found == nullptr || found->sdl == nullptr) return false;
  SDL_GetWindowSize(found->sdl, width, height);
  return true;
}

void TestDisplayConnectedPush() {
  SDL_Event event{};
  event.type = SDL_DISPLAYEVENT;
  event.display.display = 0;
  event.display.event = SDL_DISPLAYEVENT_CONNECTED;
  ui::SdlEventPush(event);
}

void TestEventFence() {
  Event reached{true, false};
  SDL_Event event{};
  {
    std::lock_guard lock(ui::State().mutex);
    event.type = ui::State().fence_event;
  }
  event.user.data1 = &reached;
  // Type 0 means that no event numbers are registered, so there is no loop to wait for.
  if (event.type == 0 || ui::SdlEventPush(event) != 1) return;
  if (!IsUiThread()) {
    // The wait is cut into 100 ms slices because a loop that ends first would leave the fence
    // unset.
    while (!reached.Wait(100)) {
      if (MessageLoopEnded()) return;
    }
    return;
  }
  // On the UI thread nobody else would pump, so this call runs the loop itself. MessageGet returns
  // a WM_NULL after setting the fence, which lets the condition be tested again.
  Message message;
  while (!reached.IsSet() && MessageGet(&message)) MessageDispatch(message);
}

}  // namespace tarn
