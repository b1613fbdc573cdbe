/*
 * Lays out the names and data in entry order, noting where each landed, then appends the index and
 * writes its place into the header. Offsets count from the start of the file.
 */
#include "support/archive_writer.h"

#include "shell/byte_reader.h"
#include "support/byte_builder.h"

namespace tarn {

std::vector<uint8_t> ArchiveBuild(const std::vector<ArchiveWriterEntry>& entries) {
  // The header stays zero until the end, because the index offset is known only after the last
  // entry.
  std::vector<uint8_t> bytes(24, 0);
  struct Placed {
    uint32_t name_offset, name_length, data_offset, data_size;
  };
  std::vector<Placed> placed;
  for (const ArchiveWriterEntry& entry : entries) {
    Placed p{};
    p.name_offset = uint32_t(bytes.size());
    // The length counts the closing zero byte, so a 5-letter name is stored as 6.
    p.name_length = uint32_t(entry.name.size() + 1);
    bytes.insert(bytes.end(), entry.name.begin(), entry.name.end());
    bytes.push_back(0);
    p.data_offset = uint32_t(bytes.size());
    p.data_size = uint32_t(entry.data.size());
    bytes.insert(bytes.end(), entry.data.begin(), entry.data.end());
    placed.push_back(p);
  }
  uint32_t index_offset = uint32_t(bytes.size());
  for (const Placed& p : placed) {
    AppendU32(bytes, p.name_offset);
    AppendU32(bytes, p.name_length);
    AppendU32(bytes, p.data_offset);
    AppendU32(bytes, p.data_size);
    AppendU32(bytes, 0);
  }
  PutU32(bytes, 16, index_offset);
  PutU32(bytes, 20, uint32_t(placed.size() * 20));
  return bytes;
}

size_t ArchiveRecordOffset(const std::vector<uint8_t>& bytes, size_t record) {
  // With the index at 100, record 2 lies at 140.
  return LittleEndianU32(bytes, 16) + record * 20;
}

}  // namespace tarn
