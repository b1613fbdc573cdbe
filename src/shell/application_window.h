#pragma once

// The hidden ApplicationWindow: the UI thread's servant for the GameThread (it makes and
// destroys windows and writes "System.dat" and "Already.dat") and the receiver of the
// GameThread's end.

#include <cstdint>
#include <memory>

#include "platform/window_system.h"

namespace tarn {

inline constexpr const char* kApplicationWindowClassName = "TarnApplicationWindowClass";

class ApplicationWindow {
 public:
  WindowHandle handle = kNoWindow;
};

// UI thread: registers the class and makes the hidden window; nullptr when that fails.
std::unique_ptr<ApplicationWindow> ApplicationWindowCreate();

intptr_t ApplicationWindowProc(WindowHandle window, uint32_t message, uintptr_t wparam,
                               intptr_t lparam);

}  // namespace tarn
