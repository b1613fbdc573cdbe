#pragma once

// Builds archive files ("bs01.dat" ...) for tests: a 24-byte header, the names and data, then
// the index of 20-byte records.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

struct ArchiveWriterEntry {
  std::string name;  // CP932
  std::vector<uint8_t> data;
};

std::vector<uint8_t> ArchiveBuild(const std::vector<ArchiveWriterEntry>& entries);

// Where record i of a built archive lies.
size_t ArchiveRecordOffset(const std::vector<uint8_t>& bytes, size_t record);

}  // namespace tarn
