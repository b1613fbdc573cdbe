#include "script/script_normalise.h"

#include <string_view>

#include "script/script_text.h"

namespace tarn {

size_t ScriptTextNormalise(std::span<char> buffer) {
  const std::string_view text = ScriptTextBound(std::string_view(buffer.data(), buffer.size()));
  size_t out = 0;
  bool inside = false;
  bool blank = false;
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = ScriptCharLength(text, pos);
    const char c = text[pos];
    if (!inside && length == 1) {
      if (ScriptIsCommentStart(text, pos)) {
        pos = ScriptCommentEnd(text, pos);
        continue;
      }
      if (ScriptIsBlank(c)) {
        blank = true;
        ++pos;
        continue;
      }
    }
    // Writing never overtakes reading, so the copy works in place.
    if (blank) {
      buffer[out++] = ' ';
      blank = false;
    }
    if (c == '"') inside = !inside;
    const char trail = length == 2 ? text[pos + 1] : '\0';
    buffer[out++] = c;
    if (length == 2) buffer[out++] = trail;
    pos += length;
  }
  if (blank) buffer[out++] = ' ';
  return out;
}

}  // namespace tarn
