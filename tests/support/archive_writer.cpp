#include "support/archive_writer.h"

namespace tarn::testing {

namespace {

void PushU32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}

uint32_t U32At(const std::vector<uint8_t>& bytes, size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
         uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

}  // namespace

std::vector<uint8_t> ArchiveBuild(const std::vector<ArchiveWriterEntry>& entries) {
  std::vector<uint8_t> bytes(24, 0);
  struct Placed {
    uint32_t name_offset, name_length, data_offset, data_size;
  };
  std::vector<Placed> placed;
  for (const ArchiveWriterEntry& entry : entries) {
    Placed p{};
    p.name_offset = uint32_t(bytes.size());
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
    PushU32(bytes, p.name_offset);
    PushU32(bytes, p.name_length);
    PushU32(bytes, p.data_offset);
    PushU32(bytes, p.data_size);
    PushU32(bytes, 0);
  }
  ArchivePatchU32(bytes, 16, index_offset);
  ArchivePatchU32(bytes, 20, uint32_t(placed.size() * 20));
  return bytes;
}

void ArchivePatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

size_t ArchiveRecordOffset(const std::vector<uint8_t>& bytes, size_t record) {
  return U32At(bytes, 16) + record * 20;
}

}  // namespace tarn::testing
