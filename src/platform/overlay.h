#pragma once

// The ImGui overlay of a window (menus and dialogs drawn over the game picture). The UI thread
// builds its ImGui frame and hands over the draw data; the presenter draws a copy of the last
// one after each frame, on whichever thread presents.

#include <imgui.h>

#include "platform/window_system.h"

namespace tarn {

// UI thread. Copies the draw lists (nullptr, or no lists, removes the overlay). The font
// atlas's pixels are copied when the atlas has changed since the last call.
void WindowOverlaySet(WindowHandle window, const ImDrawData* draw_data, ImFontAtlas* fonts);

// Presenter: draws the window's overlay into the current context at drawable size; false when
// there is none.
bool OverlayDraw(WindowHandle window, int drawable_width, int drawable_height);
// Presenter, when the context changes: its font texture went with the old one.
void OverlayContextLost();
// Presenter, with the context current: deletes the font texture.
void OverlayTexturesDelete();

}  // namespace tarn
