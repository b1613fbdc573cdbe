#include "script/script_normalise.h"

#include <cstring>
#include <string_view>

#include "script/script_text.h"

namespace tarn {

namespace {

// Outside strings a run is copied as it stands up to a blank, a quote or a possible comment.
constexpr ScriptByteSet kOutsideStops("\" \n\r\t/");
constexpr ScriptByteSet kInsideStops("\"");

}  // namespace

size_t ScriptTextNormalise(std::span<char> buffer) {
  const std::string_view text = ScriptTextBound(std::string_view(buffer.data(), buffer.size()));
  size_t out = 0;
  bool inside = false;
  bool blank = false;
  // Writing never overtakes reading, so the copy works in place.
  auto put = [&](std::string_view bytes) {
    if (blank) {
      buffer[out++] = ' ';
      blank = false;
    }
    std::memmove(buffer.data() + out, bytes.data(), bytes.size());
    out += bytes.size();
  };
  for (size_t pos = 0; pos < text.size();) {
    const size_t end = ScriptRunEnd(text, pos, inside ? kInsideStops : kOutsideStops);
    if (end > pos) {
      put(text.substr(pos, end - pos));
      pos = end;
      continue;
    }
    // A stop is a single byte: none of them is a lead byte.
    const char c = text[pos];
    if (!inside && ScriptIsCommentStart(text, pos)) {
      pos = ScriptCommentEnd(text, pos);
      continue;
    }
    if (!inside && ScriptIsBlank(c)) {
      blank = true;
      ++pos;
      continue;
    }
    if (c == '"') inside = !inside;
    put(text.substr(pos, 1));
    ++pos;
  }
  if (blank) buffer[out++] = ' ';
  return out;
}

}  // namespace tarn
