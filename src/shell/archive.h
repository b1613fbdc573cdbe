#pragma once

// The archive files "bs01.dat" to "bs05.dat": every file the engine reads is looked up in them
// first, then in archives of those names on a CD-ROM volume whose name holds the configured
// volume name; only then does the caller read the plain file.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cd_volumes.h"
#include "platform/file_io.h"

namespace tarn {

inline constexpr int kArchiveCount = 10;
inline constexpr int kNamedArchiveCount = 5;
inline constexpr size_t kArchiveHeaderSize = 24;
inline constexpr size_t kArchiveIndexRecordSize = 20;

struct ArchiveEntry {
  uint32_t data_offset = 0;
  uint32_t data_size = 0;
  std::string name;  // CP932, without its zero byte
};

// Random access to an archive's bytes: an open file, or memory in tests and fuzzing.
class ArchiveSource {
 public:
  virtual ~ArchiveSource() = default;
  virtual uint64_t Size() const = 0;
  // False unless all of out was read from offset on.
  virtual bool Read(uint64_t offset, std::span<uint8_t> out) = 0;
};

class ArchiveMemorySource : public ArchiveSource {
 public:
  explicit ArchiveMemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, std::span<uint8_t> out) override;

 private:
  std::span<const uint8_t> bytes_;
};

// A host file; Size() is 0 and every Read fails when it could not be opened.
std::unique_ptr<ArchiveSource> ArchiveFileSourceOpen(const std::string& host_path);

struct Archive {
  std::vector<ArchiveEntry> entries;
  std::string file_name;  // CP932, relative to the game folder; empty finds nothing
  bool index_loaded = false;
  std::string host_path;   // where file_name was found when the index was loaded
  std::string drive_path;  // host path of the same archive on a CD volume, once one was found
};

// Reads the header and the index. Records whose name or data lie outside the source are
// skipped; an index outside it leaves no entries.
std::vector<ArchiveEntry> ArchiveIndexLoad(ArchiveSource& source);
// The first entry of that name (ASCII letters of single-byte characters match either case).
const ArchiveEntry* ArchiveEntryFind(const std::vector<ArchiveEntry>& entries,
                                     std::string_view name);
// The entry's bytes followed by one zero byte.
bool ArchiveEntryRead(ArchiveSource& source, const ArchiveEntry& entry, std::vector<uint8_t>& data);

// The ten archives in their search order, with the lock that guards their lazy index loads.
class ArchiveSet {
 public:
  using VolumeLister = std::function<std::vector<CdVolume>()>;
  explicit ArchiveSet(VolumeLister volume_lister = CdVolumesList);

  // On success data holds the entry followed by one zero byte (data.size() - 1 is its size).
  bool FileLoad(std::string_view name, std::vector<uint8_t>& data);
  // Where the entry of that name lies in the local archives ("host path:offset:size"), for
  // callers that keep what they made of a file; nullopt when no local archive holds it.
  std::optional<std::string> EntryIdentity(std::string_view name);
  // "FileSearchVolumeName" of "default.ini"; empty turns the CD-ROM search off.
  void VolumeNameSet(std::string_view volume_name);
  std::string VolumeName();

 private:
  struct Found {
    std::string host_path;
    ArchiveEntry entry;
  };
  bool LocalFind(Archive& archive, std::string_view name, Found& found);
  bool CdSearch(std::string_view name, std::vector<uint8_t>& data);
  static bool FoundRead(const Found& found, std::vector<uint8_t>& data);

  std::mutex mutex_;
  std::array<Archive, kArchiveCount> archives_;
  std::string volume_name_;
  VolumeLister volume_lister_;
};

ArchiveSet& ArchiveSetGet();
// Test seam: forgets the loaded indexes and the volume name (no other thread may be reading).
void ArchiveSetReset();

// The look-up for every caller, through the process-wide archives.
bool ArchiveFileLoad(std::string_view name, std::vector<uint8_t>& data);

// Archives first, then the plain file of the game folder; the data ends with one zero byte
// either way. error is the plain file's errno value when neither holds the name.
FileReadResult GameFileRead(std::string_view name);

// True when `volume_name` occurs in `display_name` at some character position, ignoring the
// case of ASCII letters.
bool VolumeNameMatches(std::string_view display_name, std::string_view volume_name);

}  // namespace tarn
