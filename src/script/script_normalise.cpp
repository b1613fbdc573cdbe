#include "script/script_normalise.h"

#include <string_view>

#include "script/script_text.h"

namespace tarn {

void ScriptCommentStrip(std::string& buffer) {
  buffer.resize(ScriptTextBound(buffer).size());
  std::string_view text = buffer;
  size_t out = 0;
  bool inside = false;
  for (size_t pos = 0; pos < text.size();) {
    size_t length = ScriptCharLength(text, pos);
    char c = text[pos];
    if (!inside && length == 1) {
      if (ScriptIsCommentStart(text, pos)) {
        pos = ScriptCommentEnd(text, pos);
        continue;
      }
      if (ScriptIsBlank(c)) c = ' ';
    }
    if (c == '"') inside = !inside;
    // Writing never overtakes reading, so the copy works in place.
    buffer[out++] = c;
    if (length == 2) buffer[out++] = text[pos + 1];
    pos += length;
  }
  buffer.resize(out);
}

void ScriptBlankCollapse(std::string& buffer) {
  buffer.resize(ScriptTextBound(buffer).size());
  std::string_view text = buffer;
  size_t out = 0;
  bool inside = false;
  for (size_t pos = 0; pos < text.size();) {
    size_t length = ScriptCharLength(text, pos);
    char c = text[pos];
    if (!inside && ScriptIsBlank(c) && pos + 1 < text.size() && ScriptIsBlank(text[pos + 1])) {
      ++pos;
      continue;
    }
    if (c == '"') inside = !inside;
    buffer[out++] = c;
    if (length == 2) buffer[out++] = text[pos + 1];
    pos += length;
  }
  buffer.resize(out);
}

}  // namespace tarn
