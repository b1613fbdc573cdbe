#pragma once

// The system's edit control ("EDIT", a child window): one line of text typed by the reader,
// drawn with ImGui straight over the game picture of its parent. Keys and typed text reach it
// while it has the keyboard focus; mouse messages inside its rectangle go to it, never to the
// parent.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/window_system.h"

namespace tarn {

// The procedure of the "EDIT" class: WM_SETTEXT (lParam a NUL-terminated CP932 text),
// WM_GETTEXT, WM_GETTEXTLENGTH, WM_SETFONT and its own messages below.
intptr_t EditControlProc(WindowHandle window, uint32_t message, uintptr_t wparam, intptr_t lparam);

// Any thread. The text as last edited (CP932); empty for no control.
std::string EditControlTextGet(WindowHandle window);
// UI thread (send WM_SETTEXT from others). A text that does not fit stays as given.
void EditControlTextSet(WindowHandle window, std::string_view cp932);
// Any thread: the face file and pixel height of the text, and its colour (0x00BBGGRR).
void EditControlStyleSet(WindowHandle window, const std::string& font_file, int32_t height,
                         uint32_t colour);
// UI thread: the size of the whole text in the control's font.
Point EditControlTextExtent(WindowHandle window);

// Whether a typed character (UTF-8) may go into the text: it needs a CP932 form.
bool EditControlCharacterAccepted(std::string_view utf8_character);

// The one line's width rule: an edit turned `previous` into `text` (UTF-8; `caret` a byte offset
// into it). While the text is wider than `width` by `measure` and longer than before, the
// characters before the caret, typed last, are taken back; when it is then still wider than the
// box and than before, the previous text comes back. Returns the caret.
size_t EditLineFit(std::string& text, size_t caret, std::string_view previous, float width,
                   const std::function<float(std::string_view)>& measure);

// A keystroke's atlas work, for measuring it: the atlas of the UI font and a box font of that
// face file and height holding `utf8_characters`, built in a context of its own, and its pixels
// copied as the overlay copies them. The pixels' byte count; 0 when the face did not load.
size_t EditControlAtlasBuild(const std::string& font_file, int32_t height,
                             std::string_view utf8_characters);

}  // namespace tarn
