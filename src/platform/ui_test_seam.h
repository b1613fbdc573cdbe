#pragma once

// Test seam of the window layer: events pushed into SDL's queue pass through the same
// translation as real input; the fence waits until the UI loop has handled everything pushed
// before it. Pushed events do not change SDL's own key or mouse state.

#include <string_view>

#include "platform/window_system.h"

namespace tarn {

// key_name as SDL names scancodes: "Return", "Space", "A", "Left Ctrl", "F5", "Escape".
bool TestKeyPush(WindowHandle window, std::string_view key_name, bool down, bool repeat = false);
// button 1 left, 2 middle, 3 right; x, y in window (SDL) coordinates.
void TestMouseButtonPush(WindowHandle window, int button, int x, int y, bool down);
void TestMouseMovePush(WindowHandle window, int x, int y);
// steps in wheel notches (0.5 is half a notch); x, y the mouse position in the window.
void TestWheelPush(WindowHandle window, float steps, int x = 0, int y = 0);
void TestWindowClosePush(WindowHandle window);
void TestFocusPush(WindowHandle window, bool gained);
// Resizes the window on the screen as a window manager would (SDL's own size-change event
// follows), and the size it has there; false without an SDL window.
bool TestWindowResize(WindowHandle window, int width, int height);
bool TestWindowAreaSizeGet(WindowHandle window, int* width, int* height);
// A display was connected (SDL_DISPLAYEVENT) to display 0.
void TestDisplayConnectedPush();
// Text typed into the window (what an input method commits), UTF-8, up to 31 bytes.
void TestTextInputPush(WindowHandle window, std::string_view utf8);
// From another thread: waits until the UI loop has reached the fence. On the UI thread: runs
// the loop (get and dispatch) until it does, or until the quit message.
void TestEventFence();

}  // namespace tarn
