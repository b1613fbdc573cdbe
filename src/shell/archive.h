#pragma once

// The archives "bs01.dat" to "bs05.dat" through which every game file is looked up first.

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn {

// The entry of the first archive that holds the name (CP932, any letter case). False when no
// archive holds it: the caller then reads the plain file.
bool ArchiveFileLoad(std::string_view name, std::vector<uint8_t>* data);

}  // namespace tarn
