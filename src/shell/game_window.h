#pragma once

// The game's one visible window. Its procedure (GameWindowProc) runs the menu and hands the
// rest to the base Window procedure, which counts input for the GameThread.

#include <cstdint>

#include "shell/window.h"

namespace tarn {

struct ScriptContext;

class GameWindow : public Window {
 public:
  GameWindow();

  intptr_t WindowProc(WindowHandle handle, uint32_t message, uintptr_t wparam,
                      intptr_t lparam) override;
  // The base procedure, for GameWindowProc to hand messages on to.
  intptr_t BaseWindowProc(WindowHandle handle, uint32_t message, uintptr_t wparam,
                          intptr_t lparam) {
    return Window::WindowProc(handle, message, wparam, lparam);
  }

  // The ScriptContext the window serves, set by start-up.
  ScriptContext* context = nullptr;
};

// The process-wide game window (no handle until the GameThread asks for one).
GameWindow& GameWindowGet();

// The game window's procedure, on the UI thread.
intptr_t GameWindowProc(GameWindow& window, WindowHandle handle, uint32_t message, uintptr_t wparam,
                        intptr_t lparam);

}  // namespace tarn
