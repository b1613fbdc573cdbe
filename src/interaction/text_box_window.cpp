/*
 * Builds a single text-input box on the system's edit control by putting WindowProc in front of
 * the control's own procedure. TextBoxWindowSetup creates the window, swaps the procedure and
 * passes on the font; WindowProc then answers some messages itself, posts certain keys to the
 * parent and leaves the rest to the saved procedure. A mutex-guarded holder owns the box. The
 * pointer from TextBoxWindowCurrent is valid until the next TextBoxWindowReplace, since the lock
 * covers the lookup and not the use.
 */
#include "interaction/text_box_window.h"

#include <memory>
#include <mutex>

#include "graphics/text_font.h"
#include "platform/edit_control.h"
#include "platform/win_constants.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr const char* kDefaultFaceFile = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

struct TextBoxHolder {
  std::mutex mutex;
  std::unique_ptr<TextBoxWindow> box;
};

// Allocated once and not freed, so a message that arrives while static objects are being destroyed
// still finds a live mutex.
TextBoxHolder& HolderGet() {
  static TextBoxHolder* holder = new TextBoxHolder;
  return *holder;
}

bool IsNumpadDigit(uint32_t key) {
  return key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9;
}

bool IsArrow(uint32_t key) {
  return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
}

// Keys the control keeps for itself.
bool IsEditingKey(uint32_t key) {
  return key == VK_BACK || key == VK_SPACE || key == VK_DELETE || IsNumpadDigit(key) ||
         IsArrow(key);
}

std::string FaceFileOf(const FontRecord& record) {
  const std::unique_ptr<Font> font = Font::Create(record);
  if (font != nullptr && !font->fileName().empty()) return font->fileName();
  return kDefaultFaceFile;
}

}  // namespace

TextBoxWindow::TextBoxWindow() {
  class_name = kEditClassName;
  style = WS_CHILD | WS_VISIBLE;
  ex_style |= WS_EX_TRANSPARENT;
  font_record.charSet = kFontCharSetShiftJis;
}

TextBoxWindow::~TextBoxWindow() {
  // Messages of the window's end go to the control itself again.
  if (edit_procedure != nullptr && handle != kNoWindow) {
    WindowProcedureSet(handle, edit_procedure);
  }
  edit_procedure = nullptr;
}

intptr_t TextBoxWindow::WindowProc(WindowHandle window, uint32_t message, uintptr_t wparam,
                                   intptr_t lparam) {
  // The overlay draws the text at every frame: nothing to paint or erase here, and the game
  // picture under the box needs no invalidation.
  switch (message) {
    case WM_PAINT:
    case WM_ERASEBKGND:
      return 1;
    case WM_KEYDOWN:
    case WM_KEYUP:
      // Posting does not take the key from the control: after the break it still reaches
      // edit_procedure. Enter is no editing key, so the parent gets it unless it is one of the
      // DecideKeys.
      if (parent != kNoWindow && !IsEditingKey(uint32_t(wparam)) &&
          !KeyListContains(SystemEnvironmentGet().DecideKeys, uint32_t(wparam))) {
        MessagePost(parent, message, wparam, lparam);
      }
      break;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (parent != kNoWindow) MessagePost(parent, message, wparam, lparam);
      break;
    case WM_MOUSEMOVE: {
      const Point extent = EditControlTextExtent(window);
      // The coordinates are signed 16-bit halves; without the int16_t step, -1 (0xFFFF) would read
      // as 65535 and count as beyond the text.
      const int32_t x = int32_t(int16_t(LowWord(uint32_t(lparam))));
      const int32_t y = int32_t(int16_t(HighWord(uint32_t(lparam))));
      if (x > extent.x || y > extent.y) return 1;
      break;
    }
    default:
      break;
  }
  // Null until TextBoxWindowSetup has stored the control's procedure.
  if (edit_procedure == nullptr) return DefaultWindowProc(window, message, wparam, lparam);
  return edit_procedure(window, message, wparam, lparam);
}

bool TextBoxWindowSetup(TextBoxWindow& box, Window& parent, int32_t x, int32_t y, int32_t width,
                        int32_t height, uint32_t colour) {
  box.parent = parent.handle;
  box.x = x;
  box.y = y;
  box.width = width;
  box.height = height;
  box.colour = colour;
  box.ex_style |= WS_EX_TRANSPARENT;
  if (!WindowCreateRequest(box)) return false;
  box.edit_procedure = WindowProcedureSet(box.handle, WindowProcStatic);
  // The face follows text font 0. Without that font the name stays empty and FaceFileOf has height
  // and character set to go by.
  const TextFont* first = TextFontGet(0);
  box.font_record.height = height;
  box.font_record.faceName = first != nullptr ? first->record.faceName : std::string();
  box.font_record.charSet = kFontCharSetShiftJis;
  EditControlStyleSet(box.handle, FaceFileOf(box.font_record), height, colour);
  return true;
}

TextBoxWindow* TextBoxWindowCurrent() {
  TextBoxHolder& holder = HolderGet();
  std::lock_guard lock(holder.mutex);
  return holder.box.get();
}

void TextBoxWindowReplace(std::unique_ptr<TextBoxWindow> box) {
  TextBoxHolder& holder = HolderGet();
  std::unique_ptr<TextBoxWindow> old;
  {
    std::lock_guard lock(holder.mutex);
    // The new box is in place before the old one is destroyed, so a lookup during the destruction
    // gets the new one.
    old = std::move(holder.box);
    holder.box = std::move(box);
  }
  // Destroyed outside the lock: its window goes on the UI thread, which may ask for the box.
  old.reset();
}

}  // namespace tarn
