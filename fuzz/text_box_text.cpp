#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cp932.h"
#include "platform/edit_control.h"

// Typing and set texts through the text-input box's rules, without a display: characters
// without a CP932 form never go in, typing never makes the line wider than the box (or than a
// set text that was wider already), and the CP932 copy of a typed line is valid CP932 with one
// character for each of the line's; a set text reads back exactly as given.
namespace {

// Stands in for the box font: 1 to 5 pixels a byte.
float Measure(std::string_view utf8) {
  float width = 0;
  for (const char c : utf8) width += float(1 + uint8_t(c) % 5);
  return width;
}

std::string Utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += char(c);
  } else if (c < 0x800) {
    out += char(0xC0 | (c >> 6));
    out += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += char(0xE0 | (c >> 12));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  } else {
    out += char(0xF0 | (c >> 18));
    out += char(0x80 | ((c >> 12) & 0x3F));
    out += char(0x80 | ((c >> 6) & 0x3F));
    out += char(0x80 | (c & 0x3F));
  }
  return out;
}

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool More() const { return pos_ < size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input input(data, size);
  const float width = float(8 + input.Byte());
  std::string line;  // UTF-8, as the box edits it
  std::string copy;  // CP932, as the scripts read it
  size_t caret = 0;
  bool replaced = false;  // the line holds a replacement mark of a broken set text
  while (input.More()) {
    const uint8_t op = input.Byte();
    if (op % 4 == 3) {
      // A set text: any bytes, read back as given.
      std::string set;
      for (size_t n = input.Byte() % 24; n > 0 && input.More(); --n) set += char(input.Byte());
      copy = set;
      line = tarn::Cp932ToUtf8(set);
      caret = line.size();
      replaced = line.find("\xEF\xBF\xBD") != std::string::npos;
      if (copy != set) abort();
      continue;
    }
    const std::string previous = line;
    if (op % 4 == 0) {
      // A frame's burst of typed characters at the caret.
      for (int n = 1 + (op >> 2) % 4; n > 0; --n) {
        const char32_t c =
            char32_t(input.Byte()) << 16 | char32_t(input.Byte()) << 8 | input.Byte();
        if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) continue;
        const std::string typed = Utf8Of(c);
        if (!tarn::EditControlCharacterAccepted(typed)) continue;
        line.insert(caret, typed);
        caret += typed.size();
      }
    } else if (op % 4 == 1) {
      // The caret moves to a character's start.
      caret = std::min(size_t(input.Byte()), line.size());
      while (caret > 0 && caret < line.size() && (uint8_t(line[caret]) & 0xC0) == 0x80) --caret;
      continue;
    } else if (caret > 0) {
      // Backspace.
      size_t start = caret - 1;
      while (start > 0 && (uint8_t(line[start]) & 0xC0) == 0x80) --start;
      line.erase(start, caret - start);
      caret = start;
    }
    caret = tarn::EditLineFit(line, caret, previous, width, Measure);
    if (caret > line.size()) abort();
    if (Measure(line) > std::max(width, Measure(previous))) abort();
    copy = tarn::Utf8ToCp932(line);
    replaced = replaced && line.find("\xEF\xBF\xBD") != std::string::npos;
    if (replaced) continue;
    // Every character of the line has its own CP932 character, and the copy is CP932 that
    // reads and converts back to itself.
    size_t characters = 0;
    for (size_t pos = 0; pos < copy.size(); ++characters) {
      const size_t length = tarn::Cp932CharLength(copy, pos);
      if (length == 0 || pos + length > copy.size()) abort();
      pos += length;
    }
    if (size_t(std::count_if(line.begin(), line.end(),
                             [](char c) { return (uint8_t(c) & 0xC0) != 0x80; })) != characters) {
      abort();
    }
    if (tarn::Utf8ToCp932Strict(line) != copy) abort();
    if (tarn::Utf8ToCp932Strict(tarn::Cp932ToUtf8(copy)) != copy) abort();
  }
  return 0;
}
