/*
 * Copies NUL-ended text out of a byte range and shortens text to a byte limit by whole CP932
 * characters.
 */
#include "savedata/save_text.h"

#include <algorithm>

#include "platform/cp932.h"

namespace tarn {

std::optional<std::string> SaveTextAt(const ByteReader& data, uint64_t offset, uint64_t size) {
  const auto bytes = data.Bytes(offset, size);
  if (!bytes) return std::nullopt;
  const auto nul = std::find(bytes->begin(), bytes->end(), uint8_t{0});
  if (nul == bytes->end()) return std::nullopt;
  return std::string(bytes->begin(), nul);
}

std::string SaveTextCut(std::string_view text, size_t limit) {
  text = text.substr(0, text.find('\0'));
  size_t end = 0;
  while (end < text.size()) {
    const size_t length = Cp932CharLength(text, end);
    // With limit 3, two double-byte characters give 2 bytes, since the second would end at 4.
    if (end + length > limit) break;
    end += length;
  }
  return std::string(text.substr(0, end));
}

}  // namespace tarn
