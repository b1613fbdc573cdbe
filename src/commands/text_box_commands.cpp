/*
 * Puts up, removes, reads and fills one text-input box for the game window. The handlers share a
 * single current box: setting one replaces it, and the two text handlers act on whichever box is
 * current when they are called. With no box, reading gives empty text and writing does nothing.
 */
#include "commands/text_box_commands.h"

#include "interaction/text_box_window.h"
#include "platform/edit_control.h"
#include "platform/win_constants.h"
#include "shell/game_window.h"

namespace tarn {

std::unique_ptr<ScriptValue> CommandTextBoxSet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() < 4) return nullptr;
  // The old box goes first, so a setup that fails below leaves no box at all.
  TextBoxWindowReplace(nullptr);
  auto box = std::make_unique<TextBoxWindow>();
  const uint32_t colour = arguments.size() >= 5 ? uint32_t(arguments[4].IntegerGet()) : 0;
  if (!TextBoxWindowSetup(*box, GameWindowGet(), arguments[0].IntegerGet(),
                          arguments[1].IntegerGet(), arguments[2].IntegerGet(),
                          arguments[3].IntegerGet(), colour)) {
    return nullptr;
  }
  WindowFocusSet(box->handle);
  TextBoxWindowReplace(std::move(box));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTextBoxDelete(ScriptContext&, ScriptArguments) {
  TextBoxWindowReplace(nullptr);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTextBoxStringGet(ScriptContext&, ScriptArguments) {
  const TextBoxWindow* box = TextBoxWindowCurrent();
  const std::string text = box != nullptr ? EditControlTextGet(box->handle) : std::string();
  return ScriptValueText(text.c_str());
}

std::unique_ptr<ScriptValue> CommandTextBoxStringSet(ScriptContext&, ScriptArguments arguments) {
  const TextBoxWindow* box = TextBoxWindowCurrent();
  if (arguments.empty() || box == nullptr) return nullptr;
  const char* text = arguments[0].TextGet();
  // Null text is sent as an empty string, which clears the box.
  MessageSend(box->handle, WM_SETTEXT, 0, reinterpret_cast<intptr_t>(text != nullptr ? text : ""));
  return nullptr;
}

}  // namespace tarn
