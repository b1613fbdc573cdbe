#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shell/archive.h"

// Any bytes as an archive: the index and every entry it names must stay inside the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::ArchiveMemorySource source(std::span(data, size));
  const std::vector<tarn::ArchiveEntry> entries = tarn::ArchiveIndexLoad(source);
  std::vector<uint8_t> bytes;
  for (const tarn::ArchiveEntry& entry : entries) {
    if (!tarn::ArchiveEntryRead(source, entry, bytes)) abort();
    if (bytes.size() != size_t(entry.data_size) + 1 || bytes.back() != 0) abort();
    if (tarn::ArchiveEntryFind(entries, entry.name) == nullptr) abort();
  }
  return 0;
}
