#pragma once

// File and folder queries on game-folder names (CP932, backslashes, any letter case; names that
// leave the game folder are treated as absent).

#include <cstdint>
#include <string_view>

namespace tarn {

// The creation, last-access and last-write times as local file times (100 ns units since 1601
// in local time). Every given output is zeroed first; false when the file cannot be opened for
// reading or its times cannot be read.
bool FileTimeGet(std::string_view cp932_name, uint64_t* creation, uint64_t* last_access,
                 uint64_t* last_write);

// True when at least one entry that the name or wildcard pattern matches is not a folder.
bool FileExists(std::string_view cp932_pattern);

// True when the path names a folder; one final backslash is removed first.
bool DirectoryExists(std::string_view cp932_path);

// Creates every missing folder of the path (relative or not, with or without a final
// backslash). True when the whole path exists as a folder afterwards.
bool DirectoryTreeCreate(std::string_view cp932_path);

}  // namespace tarn
