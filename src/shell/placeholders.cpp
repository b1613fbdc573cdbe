#include "shell/archive.h"

namespace tarn {

// The archives come with the configuration work: until then every file is a plain file.
bool ArchiveFileLoad(std::string_view, std::vector<uint8_t>*) {
  return false;
}

}  // namespace tarn
