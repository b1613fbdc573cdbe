/*
 * Formats the compiler's messages and shows them in error boxes that share one caption and icon.
 */
#include "script/script_text.h"

#include <cstdarg>
#include <cstdio>

#include "platform/message_box.h"

namespace tarn {

int ScriptCompilerErrorShow(const std::string& text, MessageBoxButtons buttons) {
  return MessageBoxShow(kScriptCompilerErrorCaption, text, buttons, MessageBoxIcon::Error);
}

void ScriptCompilerNameBoxShow(const char* format, std::string_view name) {
  // A view need not end in a NUL, which %s relies on, so the name is copied first.
  ScriptCompilerErrorShow(ScriptFormat(format, std::string(name).c_str()), MessageBoxButtons::Ok);
}

std::string ScriptFormat(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  // The measuring pass uses up args, so the writing pass needs its own copy.
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  // The extra byte is for the NUL: 5 characters need a size of 6. A failed or empty format gives
  // an empty text.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

}  // namespace tarn
