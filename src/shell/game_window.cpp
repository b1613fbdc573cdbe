#include "shell/game_window.h"

#include "platform/win_constants.h"

namespace tarn {

GameWindow::GameWindow() {
  style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  ex_style = WS_EX_APPWINDOW;
}

intptr_t GameWindow::WindowProc(WindowHandle handle, uint32_t message, uintptr_t wparam,
                                intptr_t lparam) {
  return GameWindowProc(*this, handle, message, wparam, lparam);
}

GameWindow& GameWindowGet() {
  // Constructed explicitly, in its place among the global objects, at the start of main.
  static GameWindow window;
  return window;
}

}  // namespace tarn
