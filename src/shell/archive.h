#pragma once

// The archive files "bs01.dat" to "bs05.dat".

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn {

// The data of the named file from the first archive that holds it; false when none does.
bool ArchiveFileLoad(std::string_view name, std::vector<uint8_t>& data);

}  // namespace tarn
