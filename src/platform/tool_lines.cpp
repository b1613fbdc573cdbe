/*
 * Escapes text for tab-separated stderr lines and splits comma-separated lists. StderrLineWrite
 * passes each field through ToolFieldEscaped, so a reader can split the output on raw tabs and
 * newlines.
 */
#include "platform/tool_lines.h"

#include <errno.h>
#include <unistd.h>

namespace tarn {

std::string ToolFieldEscaped(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    const char c = field[i];
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      // The LF of a CR LF pair is skipped, so "a\r\nb" gives one \n, as a lone CR does.
      if (i + 1 < field.size() && field[i + 1] == '\n') ++i;
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out;
}

void StderrLineWrite(std::initializer_list<std::string_view> fields) {
  std::string line;
  for (std::string_view field : fields) {
    if (!line.empty()) line += '\t';
    line += ToolFieldEscaped(field);
  }
  line += '\n';
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
    // A signal that interrupts the write loses nothing: the same rest is tried again. Other
    // failures drop the remainder silently.
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    rest.remove_prefix(size_t(written));
  }
}

std::deque<std::string> EnvironmentWordsSplit(std::string_view rest) {
  std::deque<std::string> words;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    if (!word.empty()) words.emplace_back(word);
    // The last word has no comma after it, so an empty rest ends the loop.
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  return words;
}

}  // namespace tarn
