/*
 * Finds a named file inside the archives and returns its bytes with a zero appended. FileLoad
 * walks the archive slots in order: LocalFind loads an index on first use and copies the matching
 * entry out under the mutex, then FoundRead opens the archive anew and reads without the lock.
 * When no local slot delivers, CdSearch repeats the walk over the matching volumes. Offsets and
 * sizes come from the archive itself, so RangeInside checks them before the bytes are read.
 * GameFileRead adds the plain file as the last resort.
 */
#include "shell/archive.h"

#include <filesystem>
#include <fstream>
#include <new>
#include <system_error>

#include "platform/cp932.h"
#include "platform/game_path.h"
#include "shell/byte_reader.h"

namespace tarn {

namespace {

constexpr size_t kIndexOffsetField = 16;
constexpr size_t kIndexSizeField = 20;
// Names are file names; anything longer is a damaged record, not a name to allocate.
constexpr uint32_t kNameLengthMax = 4096;

bool RangeInside(uint64_t offset, uint64_t size, uint64_t total) {
  // Subtracting avoids the overflow that offset + size could have. With a total of 100, offset 90
  // and size 20, the second test compares 20 with 10 and refuses. The order matters: for an offset
  // past the end, total - offset would wrap.
  return offset <= total && size <= total - offset;
}

char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// Compares `length` bytes of a at a_pos with b, character by character: single-byte
// characters ignore ASCII case, double-byte characters must be equal whole.
bool EqualIgnoreCaseAt(std::string_view a, size_t a_pos, std::string_view b) {
  // a_pos must not exceed a.size(), or this unsigned subtraction wraps. An empty b matches at
  // every valid position.
  if (a.size() - a_pos < b.size()) return false;
  size_t i = 0;
  while (i < b.size()) {
    size_t a_len = Cp932CharLength(a, a_pos + i);
    size_t b_len = Cp932CharLength(b, i);
    // Equal character lengths keep both texts in step, which is why the single index i serves for
    // both.
    if (a_len != b_len) return false;
    if (b_len == 1) {
      if (AsciiLower(a[a_pos + i]) != AsciiLower(b[i])) return false;
    } else if (a.substr(a_pos + i, b_len) != b.substr(i, b_len)) {
      return false;
    }
    i += b_len;
  }
  return true;
}

bool EqualIgnoreCase(std::string_view a, std::string_view b) {
  // The size test turns the prefix comparison into a comparison of the whole text.
  return a.size() == b.size() && EqualIgnoreCaseAt(a, 0, b);
}

class ArchiveFileSource : public ArchiveSource {
 public:
  explicit ArchiveFileSource(const std::string& host_path) : file_(host_path, std::ios::binary) {
    std::error_code error;
    if (!file_) return;
    uint64_t size = std::filesystem::file_size(host_path, error);
    if (!error) size_ = size;
  }
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, std::span<uint8_t> out) override {
    if (!RangeInside(offset, out.size(), size_)) return false;
    // A failed earlier read leaves error bits on the stream, and with them set the next seek and
    // read would fail too.
    file_.clear();
    file_.seekg(std::streamoff(offset));
    file_.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
    return bool(file_);
  }

 private:
  std::ifstream file_;
  uint64_t size_ = 0;
};

bool ReadBytes(ArchiveSource& source, uint64_t offset, uint64_t size, std::vector<uint8_t>& out) {
  if (!RangeInside(offset, size, source.Size())) return false;
  try {
    // The size is already bounded by the source, but a large source can still ask for more than
    // memory can give; that becomes an ordinary failure.
    out.assign(size_t(size), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return source.Read(offset, out);
}

// The archive's file on a volume root; the disc's own letter case may differ from ours.
std::string VolumeFilePath(const std::string& root, const std::string& file_name) {
  std::error_code error;
  // With the error code, a root that cannot be opened gives an empty loop instead of an exception,
  // and the plainly joined path is returned.
  for (const auto& entry : std::filesystem::directory_iterator(root, error)) {
    std::string candidate = entry.path().filename().string();
    if (EqualIgnoreCase(candidate, file_name)) return entry.path().string();
  }
  return (std::filesystem::path(root) / file_name).string();
}

}  // namespace

bool ArchiveMemorySource::Read(uint64_t offset, std::span<uint8_t> out) {
  if (!RangeInside(offset, out.size(), bytes_.size())) return false;
  std::copy_n(bytes_.begin() + std::ptrdiff_t(offset), out.size(), out.begin());
  return true;
}

std::unique_ptr<ArchiveSource> ArchiveFileSourceOpen(const std::string& host_path) {
  return std::make_unique<ArchiveFileSource>(host_path);
}

std::vector<ArchiveEntry> ArchiveIndexLoad(ArchiveSource& source) {
  std::vector<ArchiveEntry> entries;
  std::vector<uint8_t> header;
  if (!ReadBytes(source, 0, kArchiveHeaderSize, header)) return entries;
  uint32_t index_offset = LittleEndianU32(header, kIndexOffsetField);
  uint32_t index_size = LittleEndianU32(header, kIndexSizeField);
  std::vector<uint8_t> index;
  if (!ReadBytes(source, index_offset, index_size, index)) return entries;

  // Integer division leaves out an incomplete last record: an index of 50 bytes gives 2 records,
  // and its last 10 bytes are ignored.
  const size_t count = index.size() / kArchiveIndexRecordSize;
  entries.reserve(count);
  std::vector<uint8_t> name_bytes;
  for (size_t i = 0; i < count; ++i) {
    std::span<const uint8_t> record(index.data() + i * kArchiveIndexRecordSize,
                                    kArchiveIndexRecordSize);
    uint32_t name_offset = LittleEndianU32(record, 0);
    uint32_t name_length = LittleEndianU32(record, 4);
    ArchiveEntry entry;
    entry.data_offset = LittleEndianU32(record, 8);
    entry.data_size = LittleEndianU32(record, 12);
    // A bad record is skipped on its own, so the entries after it stay reachable. The result can
    // therefore hold fewer entries than count.
    if (name_length == 0 || name_length > kNameLengthMax) continue;
    if (!RangeInside(entry.data_offset, entry.data_size, source.Size())) continue;
    if (!ReadBytes(source, name_offset, name_length, name_bytes)) continue;
    // The name ends at its first zero byte, so a length that counts the terminator gives the same
    // name as one that does not.
    size_t end = 0;
    while (end < name_bytes.size() && name_bytes[end] != 0) ++end;
    entry.name.assign(reinterpret_cast<const char*>(name_bytes.data()), end);
    entries.push_back(std::move(entry));
  }
  return entries;
}

const ArchiveEntry* ArchiveEntryFind(const std::vector<ArchiveEntry>& entries,
                                     std::string_view name) {
  for (const ArchiveEntry& entry : entries) {
    if (EqualIgnoreCase(entry.name, name)) return &entry;
  }
  return nullptr;
}

bool ArchiveEntryRead(ArchiveSource& source, const ArchiveEntry& entry,
                      std::vector<uint8_t>& data) {
  // One byte more than the entry for the zero; computed in 64 bits, so a size of 0xFFFFFFFF
  // does not wrap.
  if (!RangeInside(entry.data_offset, entry.data_size, source.Size())) return false;
  if (entry.data_size > kFileReadLimit) return false;
  try {
    // The buffer starts zeroed and the read covers all but its last byte, which leaves the
    // terminator in place: an entry of 5 bytes gives 6.
    data.assign(size_t(entry.data_size) + 1, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (!source.Read(entry.data_offset, std::span(data).first(entry.data_size))) {
    data.clear();
    return false;
  }
  return true;
}

ArchiveSet::ArchiveSet(VolumeLister volume_lister) : volume_lister_(std::move(volume_lister)) {
  static constexpr std::array<std::string_view, kNamedArchiveCount> kNames = {
      "bs01.dat", "bs02.dat", "bs03.dat", "bs04.dat", "bs05.dat"};
  // The remaining slots keep an empty file name, which both searches skip.
  for (int i = 0; i < kNamedArchiveCount; ++i) archives_[i].file_name = std::string(kNames[i]);
}

void ArchiveSet::VolumeNameSet(std::string_view volume_name) {
  std::lock_guard lock(mutex_);
  volume_name_ = std::string(volume_name);
}

std::string ArchiveSet::VolumeName() {
  std::lock_guard lock(mutex_);
  return volume_name_;
}

// The caller must hold mutex_, because the first call for an archive fills its index here.
bool ArchiveSet::LocalFind(Archive& archive, std::string_view name, Found& found) {
  if (archive.file_name.empty()) return false;
  if (!archive.index_loaded) {
    // Marked loaded also when the file is missing, so that a missing archive is tried once.
    archive.index_loaded = true;
    std::optional<std::string> host_path = GamePathResolve(archive.file_name);
    if (host_path) {
      archive.host_path = *host_path;
      archive.entries = ArchiveIndexLoad(*ArchiveFileSourceOpen(archive.host_path));
    }
  }
  if (archive.host_path.empty()) return false;
  const ArchiveEntry* entry = ArchiveEntryFind(archive.entries, name);
  if (entry == nullptr) return false;
  // The path and entry are copied so that the caller can use them after releasing the lock.
  found = Found{archive.host_path, *entry};
  return true;
}

bool ArchiveSet::FoundRead(const Found& found, std::vector<uint8_t>& data) {
  auto source = ArchiveFileSourceOpen(found.host_path);
  return ArchiveEntryRead(*source, found.entry, data);
}

bool ArchiveSet::FileLoad(std::string_view name, std::vector<uint8_t>& data) {
  for (Archive& archive : archives_) {
    Found found;
    {
      std::lock_guard lock(mutex_);
      if (!LocalFind(archive, name, found)) continue;
    }
    // Entries are not changed once loaded, so the read itself needs no lock.
    if (FoundRead(found, data)) return true;
  }
  return CdSearch(name, data);
}

// Only the index is consulted, never the entry's bytes. An entry at offset 4096 with 300 bytes
// gives the host path followed by ":4096:300".
std::optional<std::string> ArchiveSet::EntryIdentity(std::string_view name) {
  for (Archive& archive : archives_) {
    Found found;
    std::lock_guard lock(mutex_);
    if (!LocalFind(archive, name, found)) continue;
    return found.host_path + ":" + std::to_string(found.entry.data_offset) + ":" +
           std::to_string(found.entry.data_size);
  }
  return std::nullopt;
}

bool ArchiveSet::CdSearch(std::string_view name, std::vector<uint8_t>& data) {
  // VolumeName takes the mutex itself, and std::mutex is not recursive, so this call must stay
  // outside the locked block below. Volumes are listed only when a name is configured.
  const std::string volume_name = VolumeName();
  if (volume_name.empty()) return false;
  const std::vector<CdVolume> volumes = volume_lister_();
  for (Archive& archive : archives_) {
    if (archive.file_name.empty()) continue;
    for (const CdVolume& volume : volumes) {
      if (!VolumeNameMatches(volume.display_name, volume_name)) continue;
      Found found;
      {
        std::lock_guard lock(mutex_);
        archive.drive_path = VolumeFilePath(volume.root, archive.file_name);
        // An archive missing here takes its index from the disc; one present here is taken to
        // be the disc's copy.
        if (archive.entries.empty()) {
          archive.entries = ArchiveIndexLoad(*ArchiveFileSourceOpen(archive.drive_path));
        }
        const ArchiveEntry* entry = ArchiveEntryFind(archive.entries, name);
        if (entry == nullptr) continue;
        found = Found{archive.drive_path, *entry};
      }
      if (FoundRead(found, data)) return true;
    }
  }
  return false;
}

namespace {
std::unique_ptr<ArchiveSet>& GlobalArchives() {
  static std::unique_ptr<ArchiveSet> archives = std::make_unique<ArchiveSet>();
  return archives;
}
}  // namespace

ArchiveSet& ArchiveSetGet() {
  return *GlobalArchives();
}

void ArchiveSetReset() {
  // References obtained earlier from ArchiveSetGet dangle after this, since the old set is
  // destroyed.
  GlobalArchives() = std::make_unique<ArchiveSet>();
}

bool ArchiveFileLoad(std::string_view name, std::vector<uint8_t>& data) {
  return ArchiveSetGet().FileLoad(name, data);
}

FileReadResult GameFileRead(std::string_view name) {
  FileReadResult result;
  if (ArchiveFileLoad(name, result.data)) {
    result.ok = true;
    return result;
  }
  // The assignment replaces the whole result, including anything a failed archive attempt left in
  // data. Archive data already ends with its zero, so only the plain file needs one appended.
  result = FileReadAll(name);
  if (result.ok) result.data.push_back(0);
  return result;
}

bool VolumeNameMatches(std::string_view display_name, std::string_view volume_name) {
  // Stepping by whole characters keeps the second byte of a double-byte character from being taken
  // as the start of a match. "ABC" is found in "Disc abc" at position 5. An empty volume_name
  // would match any non-empty display name; CdSearch returns before that can happen.
  for (size_t pos = 0; pos < display_name.size(); pos += Cp932CharLength(display_name, pos)) {
    if (EqualIgnoreCaseAt(display_name, pos, volume_name)) return true;
  }
  return false;
}

}  // namespace tarn
