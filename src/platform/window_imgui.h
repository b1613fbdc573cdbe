#pragma once

// The ImGui context of the game window: one per process, on the UI thread, shared by the popup
// menus and the text-input box. Input is fed from our own SDL events through the pre-1.87 API:
// SDL's mouse state is never read, because the test seam's pushed events leave it alone.

#include <SDL.h>
#include <imgui.h>

#include "platform/window_system.h"

namespace tarn::ui {

// The Japanese font of every ImGui context (dialogs too).
void ImGuiFontLoad(ImGuiIO& io);

// UI thread: makes the game window's context current, creating it on first use.
ImGuiContext& WindowImGuiContext();

// Feeds one SDL event into the current context. A press and release that arrive between two
// frames still make a click: the release is held back to the next frame.
void WindowImGuiEventFeed(const SDL_Event& event);

// Starts a frame over the window's whole drawable (the overlay covers it).
void WindowImGuiFrameBegin(SDL_Window* sdl);
// Renders the frame and hands its draw data to the window's overlay.
void WindowImGuiFrameEnd(WindowHandle window);

}  // namespace tarn::ui
