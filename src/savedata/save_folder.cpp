/*
 * Builds file names by putting the save folder setting directly before the name; no separator is
 * added here.
 */
#include "savedata/save_folder.h"

#include <cstdio>

#include "shell/system_environment.h"

namespace tarn {

std::string SaveFolderFileName(std::string_view name) {
  return SystemEnvironmentGet().save_folder + std::string(name);
}

std::string SaveDataFileNameMake(int32_t slot) {
  char name[32];
  // The precision pads with zeros but never shortens: 7 gives "savedata.007" and 1234 gives
  // "savedata.1234".
  std::snprintf(name, sizeof name, "savedata.%.3d", slot);
  return SaveFolderFileName(name);
}

}  // namespace tarn
