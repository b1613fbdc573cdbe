#pragma once

// Texts of save-type files: stored with their NUL inside a sized range, and cut to the fixed
// buffers they were once read into without splitting a double-byte character.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/byte_reader.h"

namespace tarn {

// The text up to the first NUL of [offset, offset + size); nullopt when the range leaves the
// data or holds no NUL.
std::optional<std::string> SaveTextAt(const ByteReader& data, uint64_t offset, uint64_t size);
// At most `limit` bytes, ending on a character boundary.
std::string SaveTextCut(std::string_view text, size_t limit);

}  // namespace tarn
