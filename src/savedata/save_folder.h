#pragma once

// Names of the files in the save folder ("SaveDataDirectory", which configuration keeps inside
// the game folder), as CP932 names for the game-folder file functions.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr std::string_view kSnapshotFileName = "savedata.---";

// `name` inside the save folder, or the bare name when none is set.
std::string SaveFolderFileName(std::string_view name);
// The file of a numbered slot: "savedata.%03.3d" in the save folder (slot -1 is "savedata.-001").
std::string SaveDataFileNameMake(int32_t slot);

}  // namespace tarn
