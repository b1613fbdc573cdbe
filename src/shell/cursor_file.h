#pragma once

// Cursor files (.cur, and animated .ani) decoded into images for the platform's cursors.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/cursor.h"
#include "shell/system_environment.h"

namespace tarn {

// The frames of a .cur (or .ico) or .ani file, in showing order; nullopt when the bytes are not
// a cursor this decoder knows.
std::optional<std::vector<CursorImage>> CursorDecode(std::span<const uint8_t> bytes);

// The cursor of a file from the archives or the game folder, or nullptr. A name loaded once is
// not decoded again.
const Cursor* CursorFileLoad(std::string_view name);

// Loads the normal and the select cursor again from the names set by the script, else those of
// "default.ini"; a cursor that does not load leaves the present one.
void CursorsReload(SystemEnvironment& environment);

}  // namespace tarn
