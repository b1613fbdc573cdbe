#pragma once

#include <optional>
#include <span>
#include <string>

#include "savedata/system_data.h"
#include "support/temp_game_folder.h"

namespace tarn {

// The folder's "System.dat" as the reader takes it; nullopt when missing or damaged.
inline std::optional<SystemData> FolderSystemData(const TempGameFolder& folder) {
  const std::string file = folder.Read("System.dat");
  return SystemDataParse(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
}

}  // namespace tarn
