// SDL events to window messages: keys with virtual-key codes, mouse buttons, moves and wheel
// steps in game-window coordinates, close, focus, exposure, size and display changes. The
// held-key table is kept here.

#include <cmath>

#include "platform/key_state.h"
#include "platform/ui_internal.h"
#include "platform/win_constants.h"

namespace tarn::ui {

namespace {

// A virtual_key of 0 means the key has no mapping, and KeyTranslate drops it. `extended` ends up
// in the message's lParam, where it tells apart keys that share a code, such as the two Enter
// keys.
struct KeyCode {
  uint32_t virtual_key = 0;
  bool extended = false;
};

// The physical key decides, as on the engine's keyboard layout.
KeyCode VirtualKeyOf(SDL_Scancode code) {
  // Virtual-key codes of letters and digits are their ASCII codes, and SDL numbers A to Z in a
  // row: SDL_SCANCODE_C is two past A and gives 'C'.
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
    return {uint32_t('A' + code - SDL_SCANCODE_A)};
  // SDL numbers 0 after 9, so taking it into this range would give ':'; the switch handles it.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return {uint32_t('1' + code - SDL_SCANCODE_1)};
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) {
    return {VK_F1 + uint32_t(code - SDL_SCANCODE_F1)};
  }
  // Keypad 7 gives VK_NUMPAD0 + 1 + 6, the code of numpad 7, whatever Num Lock says. Keypad 0
  // follows 9 in SDL's order and is also left to the switch.
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    return {VK_NUMPAD0 + 1 + uint32_t(code - SDL_SCANCODE_KP_1)};
  }
  switch (code) {
    case SDL_SCANCODE_0:
      return {'0'};
    case SDL_SCANCODE_RETURN:
      return {VK_RETURN};
    case SDL_SCANCODE_ESCAPE:
      return {VK_ESCAPE};
    case SDL_SCANCODE_BACKSPACE:
      return {VK_BACK};
    case SDL_SCANCODE_TAB:
      return {VK_TAB};
    case SDL_SCANCODE_SPACE:
      return {VK_SPACE};
    case SDL_SCANCODE_MINUS:
      return {VK_OEM_MINUS};
    case SDL_SCANCODE_EQUALS:
      return {VK_OEM_PLUS};
    case SDL_SCANCODE_LEFTBRACKET:
      return {VK_OEM_4};
    case SDL_SCANCODE_RIGHTBRACKET:
      return {VK_OEM_6};
    case SDL_SCANCODE_BACKSLASH:
      return {VK_OEM_5};
    case SDL_SCANCODE_INTERNATIONAL3:
      return {VK_OEM_5};
    case SDL_SCANCODE_SEMICOLON:
      return {VK_OEM_1};
    case SDL_SCANCODE_APOSTROPHE:
      return {VK_OEM_7};
    case SDL_SCANCODE_GRAVE:
      return {VK_OEM_3};
    case SDL_SCANCODE_COMMA:
      return {VK_OEM_COMMA};
    case SDL_SCANCODE_PERIOD:
      return {VK_OEM_PERIOD};
    case SDL_SCANCODE_SLASH:
      return {VK_OEM_2};
    case SDL_SCANCODE_CAPSLOCK:
      return {VK_CAPITAL};
    case SDL_SCANCODE_PRINTSCREEN:
      return {VK_SNAPSHOT, true};
    case SDL_SCANCODE_SCROLLLOCK:
      return {VK_SCROLL};
    case SDL_SCANCODE_PAUSE:
      return {VK_PAUSE};
    case SDL_SCANCODE_INSERT:
      return {VK_INSERT, true};
    case SDL_SCANCODE_HOME:
      return {VK_HOME, true};
    case SDL_SCANCODE_PAGEUP:
      return {VK_PRIOR, true};
    case SDL_SCANCODE_DELETE:
      return {VK_DELETE, true};
    case SDL_SCANCODE_END:
      return {VK_END, true};
    case SDL_SCANCODE_PAGEDOWN:
      return {VK_NEXT, true};
    case SDL_SCANCODE_RIGHT:
      return {VK_RIGHT, true};
    case SDL_SCANCODE_LEFT:
      return {VK_LEFT, true};
    case SDL_SCANCODE_DOWN:
      return {VK_DOWN, true};
    case SDL_SCANCODE_UP:
      return {VK_UP, true};
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return {VK_NUMLOCK, true};
    case SDL_SCANCODE_KP_DIVIDE:
      return {VK_DIVIDE, true};
    case SDL_SCANCODE_KP_MULTIPLY:
      return {VK_MULTIPLY};
    case SDL_SCANCODE_KP_MINUS:
      return {VK_SUBTRACT};
    case SDL_SCANCODE_KP_PLUS:
      return {VK_ADD};
    case SDL_SCANCODE_KP_ENTER:
      return {VK_RETURN, true};
    case SDL_SCANCODE_APPLICATION:
      return {VK_APPS, true};
    case SDL_SCANCODE_KP_0:
      return {VK_NUMPAD0};
    case SDL_SCANCODE_KP_PERIOD:
      return {VK_DECIMAL};
    case SDL_SCANCODE_LCTRL:
      return {VK_CONTROL};
    case SDL_SCANCODE_RCTRL:
      return {VK_CONTROL, true};
    case SDL_SCANCODE_LSHIFT:
      return {VK_SHIFT};
    // Not extended, unlike the right Ctrl and Alt: Windows tells the two Shift keys apart by scan
    // code.
    case SDL_SCANCODE_RSHIFT:
      return {VK_SHIFT};
    case SDL_SCANCODE_LALT:
      return {VK_MENU};
    case SDL_SCANCODE_RALT:
      return {VK_MENU, true};
    default:
      return {};
  }
}

// The left or right key of a modifier, which the held-key table also answers for.
uint32_t SidedKeyOf(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_LCTRL:
      return VK_LCONTROL;
    case SDL_SCANCODE_RCTRL:
      return VK_RCONTROL;
    case SDL_SCANCODE_LSHIFT:
      return VK_LSHIFT;
    case SDL_SCANCODE_RSHIFT:
      return VK_RSHIFT;
    case SDL_SCANCODE_LALT:
      return VK_LMENU;
    case SDL_SCANCODE_RALT:
      return VK_RMENU;
    default:
      return 0;
  }
}

// Keeps the general modifier codes in step with their left and right keys. The side is stored
// first because the general state is then worked out from both.
void HeldKeySet(SDL_Scancode code, uint32_t virtual_key, bool down) {
  const uint32_t sided = SidedKeyOf(code);
  if (sided == 0) {
    KeyStateSet(virtual_key, down);
    return;
  }
  KeyStateSet(sided, down);
  const uint32_t left = virtual_key == VK_SHIFT     ? VK_LSHIFT
                        : virtual_key == VK_CONTROL ? VK_LCONTROL
                                                    : VK_LMENU;
  // Each right code is one above its left code (VK_LSHIFT 0xA0, VK_RSHIFT 0xA1). With both Shift
  // keys held, releasing the left one leaves VK_SHIFT down, because the right one still is.
  KeyStateSet(virtual_key, KeyStateIsDown(left) || KeyStateIsDown(left + 1));
}

// Reads the held-key table, so a button's own change has to be stored before this is called.
uint32_t MouseKeyFlags() {
  uint32_t flags = 0;
  if (KeyStateIsDown(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (KeyStateIsDown(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (KeyStateIsDown(VK_MBUTTON)) flags |= MK_MBUTTON;
  if (KeyStateIsDown(VK_SHIFT)) flags |= MK_SHIFT;
  if (KeyStateIsDown(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// Appends to the input queue and no more; no window procedure runs during translation.
void Queue(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  State().input.push_back({window, message, wparam, lparam});
}

// An event whose window is unknown goes to the window with the keyboard focus. The result may
// still be null.
PlatformWindow* TargetOf(uint32_t sdl_id) {
  if (PlatformWindow* window = WindowFindSdl(sdl_id)) return window;
  if (SDL_Window* focus = SDL_GetKeyboardFocus()) return WindowFindSdl(SDL_GetWindowID(focus));
  return nullptr;
}

Point GamePoint(const PlatformWindow& window, int32_t x, int32_t y) {
  // The SDL window may differ in size from the game picture, so its real size decides the
  // viewport; without an SDL window the game size stands in.
  int area_width = window.width, area_height = window.height;
  if (window.sdl != nullptr) SDL_GetWindowSize(window.sdl, &area_width, &area_height);
  const Viewport viewport = ViewportFit(area_width, area_height, window.width, window.height);
  return ViewportToGame(viewport, window.width, window.height, {x, y});
}

// x goes in the low word and y in the high word. A negative coordinate keeps its low 16 bits, -1
// as 0xFFFF, so the reader has to sign-extend.
intptr_t PackPoint(Point p) {
  return intptr_t(MakeLong(uint16_t(p.x), uint16_t(p.y)));
}

// The mouse over an edit control is the control's, in its own coordinates.
void ChildRoute(const PlatformWindow& window, WindowHandle* handle, Point* point) {
  // A child at 100,50 gets the point 110,60 as 10,10. With no child there, handle and point stay
  // the parent's.
  if (const PlatformWindow* child = EditChildAt(window, *point)) {
    *handle = WindowHandle(child->id);
    *point = {point->x - child->x, point->y - child->y};
  }
}

void KeyTranslate(const SDL_KeyboardEvent& key) {
  PlatformWindow* window = TargetOf(key.windowID);
  const KeyCode code = VirtualKeyOf(key.keysym.scancode);
  if (code.virtual_key == 0) return;
  const bool down = key.state == SDL_PRESSED;
  // Both states are read before HeldKeySet changes the table; afterwards a first press would look
  // like a repeat. It also means that letting go of Alt still counts as Alt held.
  const bool was_down = KeyStateIsDown(code.virtual_key);
  const bool alt = KeyStateIsDown(VK_MENU);
  HeldKeySet(key.keysym.scancode, code.virtual_key, down);
  // The table is already updated, so a release that no window receives does not leave the key
  // held.
  if (window == nullptr) return;
  // A focused child of the window takes its keys.
  WindowHandle target = WindowHandle(window->id);
  if (PlatformWindow* focus = WindowFind(State().focus)) {
    if (focus->parent == target) target = State().focus;
  }
  // Alt held, Alt itself and F10 make the system-key messages that Alt+Enter arrives as.
  const bool system = alt || code.virtual_key == VK_MENU || code.virtual_key == VK_F10;
  // Bits 0 to 15 hold a repeat count of 1 and bits 16 to 23 the scan code, which is SDL's number
  // and not the PC keyboard's. The KF_ flags are defined for the high word, hence the shifts by
  // 16.
  uint32_t lparam = 1 | (uint32_t(key.keysym.scancode & 0xFF) << 16);
  if (code.extended) lparam |= KF_EXTENDED << 16;
  if (alt) lparam |= KF_ALTDOWN << 16;
  // This bit says that the key was down before the message, so it is set on releases as well as on
  // repeats.
  if (!down || was_down || key.repeat) lparam |= KF_REPEAT << 16;
  if (!down) lparam |= KF_UP << 16;
  const uint32_t message =
      down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  Queue(target, message, code.virtual_key, intptr_t(lparam));
}

void ButtonTranslate(const SDL_MouseButtonEvent& button) {
  // SDL also makes mouse events out of touches; these are ignored here, as in the motion and wheel
  // handlers.
  if (button.which == SDL_TOUCH_MOUSEID) return;
  uint32_t virtual_key = 0, down_message = 0;
  switch (button.button) {
    case SDL_BUTTON_LEFT:
      virtual_key = VK_LBUTTON;
      down_message = WM_LBUTTONDOWN;
      break;
    case SDL_BUTTON_RIGHT:
      virtual_key = VK_RBUTTON;
      down_message = WM_RBUTTONDOWN;
      break;
    case SDL_BUTTON_MIDDLE:
      virtual_key = VK_MBUTTON;
      down_message = WM_MBUTTONDOWN;
      break;
    default:
      return;
  }
  const bool down = button.state == SDL_PRESSED;
  // Stored before the window lookup, so a release outside our windows still counts, and before
  // MouseKeyFlags, so a left press carries MK_LBUTTON and its release does not.
  KeyStateSet(virtual_key, down);
  PlatformWindow* window = WindowFindSdl(button.windowID);
  if (window == nullptr) return;
  WindowHandle handle = WindowHandle(window->id);
  // Kept in the window's own game coordinates even when an edit control takes the message.
  window->pointer = GamePoint(*window, button.x, button.y);
  Point game = window->pointer;
  ChildRoute(*window, &handle, &game);
  const intptr_t point = PackPoint(game);
  // Each button's up message is one above its down message, as 0x0201 and 0x0202 for the left
  // button.
  const uint32_t message = down ? down_message : down_message + 1;
  // The low word is the hit-test result and the high word the mouse message that caused it. A
  // release queues no WM_SETCURSOR.
  if (down)
    Queue(handle, WM_SETCURSOR, uintptr_t(handle), intptr_t(MakeLong(HTCLIENT, uint16_t(message))));
  Queue(handle, message, MouseKeyFlags(), point);
}

void MotionTranslate(const SDL_MouseMotionEvent& motion) {
  if (motion.which == SDL_TOUCH_MOUSEID) return;
  PlatformWindow* window = WindowFindSdl(motion.windowID);
  if (window == nullptr) return;
  WindowHandle handle = WindowHandle(window->id);
  window->pointer = GamePoint(*window, motion.x, motion.y);
  Point game = window->pointer;
  ChildRoute(*window, &handle, &game);
  Queue(handle, WM_SETCURSOR, uintptr_t(handle), intptr_t(MakeLong(HTCLIENT, WM_MOUSEMOVE)));
  Queue(handle, WM_MOUSEMOVE, MouseKeyFlags(), PackPoint(game));
}

void WheelTranslate(const SDL_MouseWheelEvent& wheel) {
  if (wheel.which == SDL_TOUCH_MOUSEID) return;
  PlatformWindow* window = TargetOf(wheel.windowID);
  if (window == nullptr) return;
  // Touchpads and fine wheels report fractions of a step, which the whole-number field would lose.
  float steps = wheel.preciseY != 0.0f ? wheel.preciseY : float(wheel.y);
  // SDL marks reversed scrolling and leaves the sign to the receiver.
  if (wheel.direction == SDL_MOUSEWHEEL_FLIPPED) steps = -steps;
  // One step is 120 and a quarter step 30. A movement that rounds to 0 sends nothing.
  const int32_t delta = int32_t(std::lround(steps * WHEEL_DELTA));
  if (delta == 0) return;
  // The wheel message carries screen coordinates.
  int mouse_x = 0, mouse_y = 0;
  if (window->sdl != nullptr) {
    mouse_x = wheel.mouseX;
    mouse_y = wheel.mouseY;
  }
  Point p = GamePoint(*window, mouse_x, mouse_y);
  // Without an SDL window the point came from 0,0, which is no real pointer position, so the
  // stored one is kept.
  if (window->sdl != nullptr) window->pointer = p;
  // In full screen the window's stored position does not apply, and the point is used as it is.
  if (!window->full_screen) p = {p.x + window->x, p.y + window->y};
  // The signed delta sits in the high word: -120 is stored as 0xFF88.
  const uintptr_t wparam = MakeLong(uint16_t(MouseKeyFlags()), uint16_t(int16_t(delta)));
  // Goes to the window itself even when the pointer is over an edit control, since no ChildRoute
  // is made here.
  Queue(WindowHandle(window->id), WM_MOUSEWHEEL, wparam, PackPoint(p));
}

// WM_DISPLAYCHANGE with the desktop mode of the display the window is on.
void DisplayChangeQueue(const PlatformWindow& window) {
  if (window.sdl == nullptr) return;
  const int display = SDL_GetWindowDisplayIndex(window.sdl);
  // SDL returns a negative index when it cannot tell the display, and no message is queued then.
  if (display < 0) return;
  const DisplayMode mode = DesktopModeOf(display);
  if (mode.width <= 0 || mode.height <= 0) return;
  Queue(WindowHandle(window.id), WM_DISPLAYCHANGE, uintptr_t(mode.bits_per_pixel),
        intptr_t(MakeLong(uint16_t(mode.width), uint16_t(mode.height))));
}

// A display that comes, goes or turns concerns every top-level window, as on the system.
void DisplayEventTranslate(const SDL_DisplayEvent& event) {
  switch (event.event) {
    case SDL_DISPLAYEVENT_CONNECTED:
    case SDL_DISPLAYEVENT_DISCONNECTED:
    case SDL_DISPLAYEVENT_ORIENTATION:
      for (const auto& [id, window] : State().windows) {
        if (!window->destroying) DisplayChangeQueue(*window);
      }
      break;
    default:
      break;
  }
}

void WindowEventTranslate(const SDL_WindowEvent& event) {
  PlatformWindow* window = WindowFindSdl(event.windowID);
  if (window == nullptr) return;
  const WindowHandle handle = WindowHandle(window->id);
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      Queue(handle, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      window->focused = true;
      // Activation is queued ahead of the focus message, the order Windows uses.
      Queue(handle, WM_ACTIVATE, WA_ACTIVE, 0);
      Queue(handle, WM_SETFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      // A key released in another window never reaches us.
      KeyStateClear();
      window->focused = false;
      Queue(handle, WM_ACTIVATE, WA_INACTIVE, 0);
      Queue(handle, WM_KILLFOCUS, 0, 0);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
      // A flag and not a queued message, so several exposures in a row ask for one repaint.
      window->paint_pending = true;
      break;
    case SDL_WINDOWEVENT_MOVED:
      // In full screen the stored position stays the windowed one.
      if (!window->full_screen) {
        window->x = event.data1;
        window->y = event.data2;
        Queue(handle, WM_MOVE, 0, PackPoint({event.data1, event.data2}));
      }
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      window->paint_pending = true;
      // The lParam packs width and height, unlike on Windows, where this message carries a pointer
      // to a WINDOWPOS.
      Queue(handle, WM_WINDOWPOSCHANGED, 0,
            intptr_t(MakeLong(uint16_t(event.data1), uint16_t(event.data2))));
      break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      DisplayChangeQueue(*window);
      break;
    default:
      break;
  }
}

}  // namespace

void EventTranslate(const SDL_Event& event) {
  const UiState& state = State();
  // These event types are held in the UI state and are not constants, so they cannot be case
  // labels below. A wake event leaves nothing in the queue.
  if (event.type == state.wake_event) return;
  if (event.type == state.fence_event) {
    // Joins the same queue as the input, so it stands behind the messages translated before it.
    // The event's data pointer travels in lParam.
    Queue(kNoWindow, kFenceMessage, 0, reinterpret_cast<intptr_t>(event.user.data1));
    return;
  }
  if (event.type == state.terminate_event) {
    Queue(kNoWindow, kTerminateMessage, 0, 0);
    return;
  }
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      KeyTranslate(event.key);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      ButtonTranslate(event.button);
      break;
    case SDL_MOUSEMOTION:
      MotionTranslate(event.motion);
      break;
    case SDL_MOUSEWHEEL:
      WheelTranslate(event.wheel);
      break;
    case SDL_WINDOWEVENT:
      WindowEventTranslate(event.window);
      break;
    case SDL_DISPLAYEVENT:
      DisplayEventTranslate(event.display);
      break;
    default:
      break;
  }
}

}  // namespace tarn::ui
