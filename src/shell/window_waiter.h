#pragma once

// An object registered with a Window while a wait runs (input-area lists, the movie player).

#include <cstdint>

#include "platform/window_system.h"

namespace tarn {

class WindowWaiter {
 public:
  virtual ~WindowWaiter() = default;
  // On the UI thread, for every message that the window procedure hands on.
  virtual void WaiterMessage(WindowHandle window, uint32_t message, uintptr_t wparam,
                             intptr_t lparam) = 0;
};

}  // namespace tarn
