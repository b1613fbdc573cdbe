#pragma once

// The text-input box: a child of the game window made from the system's edit control, whose
// procedure it replaces, so that keys the control does not need still reach the game. At most
// one box exists.

#include <cstdint>

#include "platform/font.h"
#include "shell/window.h"

namespace tarn {

class TextBoxWindow : public Window {
 public:
  TextBoxWindow();            // TextBoxWindowCtor
  ~TextBoxWindow() override;  // TextBoxWindowDtor

  intptr_t WindowProc(WindowHandle handle, uint32_t message, uintptr_t wparam,
                      intptr_t lparam) override;  // TextBoxWindowProc

  // The edit control's own procedure, once replaced.
  WindowProcedure edit_procedure = nullptr;
  FontRecord font_record;
  uint32_t colour = 0;  // 0x00BBGGRR
};

// Makes the box's window as a child of `parent` and gives it its font and colour.
bool TextBoxWindowSetup(TextBoxWindow& box, Window& parent, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t colour);

// The one box, or null.
TextBoxWindow* TextBoxWindowCurrent();
// Replaces the box (null: none).
void TextBoxWindowReplace(std::unique_ptr<TextBoxWindow> box);

}  // namespace tarn
