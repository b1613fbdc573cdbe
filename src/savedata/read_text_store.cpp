/*
 * Keeps named byte blocks in memory and moves them to and from one file. A look-up returns an
 * existing block or creates a zeroed one, and callers then mark the returned bytes directly,
 * without the store's lock. Reading loads the file only into an empty store and remembers when the
 * file found could not be fully used. Writing builds the whole image in memory first, sets such a
 * file aside, then replaces it. The mutex is not recursive, so the read and write functions do not
 * hold it while calling the load, serialise and count helpers, which lock it themselves.
 */
#include "savedata/read_text_store.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "platform/file_io.h"
#include "platform/game_path.h"
#include "savedata/file_access_retry.h"
#include "shell/byte_reader.h"
#include "shell/file_system.h"

namespace tarn {

namespace {

constexpr size_t kNameSearchMax = 4096;

// Names compare byte by byte with A-Z equal to a-z, trail bytes of double-byte characters
// included, so that the stores of existing Already.dat files are found again.
std::string NameFold(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  }
  return folded;
}

// Subtracts rather than adding offset and size, so the check cannot wrap. With offset 90, size 20
// and total 100, 20 exceeds the remaining 10 and the range is refused.
bool RangeInside(uint64_t offset, uint64_t size, uint64_t total) {
  return offset <= total && size <= total - offset;
}

std::string AlreadyDataPath(const ReadTextStore& store) {
  return store.save_folder + std::string(kAlreadyDataFileName);
}

}  // namespace

uint8_t* ReadTextStore::BlockGetLocked(std::string_view name, uint32_t size) {
  // Size is part of the key, so the same name asked for with another size gets a separate block,
  // and the earlier one stays in the store and is saved too.
  auto key = std::make_pair(NameFold(name), size);
  auto found = by_name_.find(key);
  if (found != by_name_.end()) return found->second->data.get();
  auto block = std::make_unique<ReadTextBlock>();
  block->name = std::string(name);
  block->size = size;
  block->data = std::make_unique<uint8_t[]>(size);
  // The map holds a plain pointer, so it has to be taken before the block is moved into the
  // vector. Growth of the vector moves only the owning pointers, never the blocks or their data.
  by_name_.emplace(std::move(key), block.get());
  blocks_.push_back(std::move(block));
  return blocks_.back()->data.get();
}

ReadTextStore& ReadTextStoreGet() {
  static ReadTextStore store;
  return store;
}

uint8_t* ReadTextStoreBlockGet(ReadTextStore& store, std::string_view name, uint32_t size) {
  std::lock_guard lock(store.lock_);
  return store.BlockGetLocked(name, size);
}

uint8_t* ReadTextStoreBlockGet(std::string_view name, uint32_t size) {
  return ReadTextStoreBlockGet(ReadTextStoreGet(), name, size);
}

size_t ReadTextStoreBlockCount(ReadTextStore& store) {
  std::lock_guard lock(store.lock_);
  return store.blocks_.size();
}

// Header checks come before the lock because they touch only the file bytes. An entry that matches
// an existing block overwrites its marks in place, so of two equal entries in a file the later one
// wins.
AlreadyDataParse ReadTextStoreLoad(ReadTextStore& store, std::span<const uint8_t> file) {
  if (file.size() < kAlreadyDataHeaderSize) return AlreadyDataParse::Invalid;
  if (std::memcmp(file.data(), kAlreadyDataMagic.data(), kAlreadyDataMagic.size()) != 0) {
    return AlreadyDataParse::Invalid;
  }
  const int32_t count = int32_t(LittleEndianU32(file, 12));
  const uint32_t index_offset = LittleEndianU32(file, 16);
  // A header still holding the zero count and offset of its placeholder is an unfinished write.
  if (index_offset == 0) return AlreadyDataParse::Invalid;
  // An empty store serialises to count 0 with index offset 20, which is a valid file with nothing
  // to take.
  if (count < 1) return AlreadyDataParse::Loaded;

  std::lock_guard lock(store.lock_);
  AlreadyDataParse result = AlreadyDataParse::Loaded;
  // The data of a well-formed file never adds up to more than the file: more is a damaged index
  // copying the same bytes again and again.
  uint64_t data_total = 0;
  for (int32_t i = 0; i < count; ++i) {
    const uint64_t entry_offset = uint64_t(index_offset) + uint64_t(i) * kAlreadyDataIndexEntrySize;
    // An index that runs past the end stops the loop, which also bounds a huge count. Entries
    // taken before that point stay in the store.
    if (!RangeInside(entry_offset, kAlreadyDataIndexEntrySize, file.size())) {
      return AlreadyDataParse::Damaged;
    }
    const uint32_t name_offset = LittleEndianU32(file, size_t(entry_offset));
    const uint32_t data_size = LittleEndianU32(file, size_t(entry_offset) + 8);
    const uint32_t data_offset = LittleEndianU32(file, size_t(entry_offset) + 12);
    // Such an entry is passed over without counting as damage.
    if (name_offset == 0 || data_size == 0) continue;
    // Only accepted entries add to the total. In a 1000-byte file, two entries naming the same 600
    // bytes would reach 1200, so the second is skipped.
    if (name_offset >= file.size() || !RangeInside(data_offset, data_size, file.size()) ||
        data_total + data_size > file.size()) {
      result = AlreadyDataParse::Damaged;
      continue;
    }
    // The terminator must lie within the file and within the search limit, so the longest accepted
    // name has 4095 bytes.
    const size_t search = std::min(file.size() - name_offset, kNameSearchMax);
    const auto* name_begin = reinterpret_cast<const char*>(file.data() + name_offset);
    const void* zero = std::memchr(name_begin, 0, search);
    if (zero == nullptr) {
      result = AlreadyDataParse::Damaged;
      continue;
    }
    data_total += data_size;
    std::string_view name(name_begin, size_t(static_cast<const char*>(zero) - name_begin));
    uint8_t* data = store.BlockGetLocked(name, data_size);
    std::memcpy(data, file.data() + data_offset, data_size);
  }
  return result;
}

// Lays out header, then each name and its data, then the index. One block named "a.scr" of 10
// bytes puts the name at 20, the data at 27 and the index at 37, for 53 bytes in all.
std::vector<uint8_t> ReadTextStoreSerialize(ReadTextStore& store) {
  std::lock_guard lock(store.lock_);
  std::vector<uint8_t> bytes(kAlreadyDataHeaderSize, 0);
  std::memcpy(bytes.data(), kAlreadyDataMagic.data(), kAlreadyDataMagic.size());
  struct Placed {
    uint32_t name_offset, name_length, data_size, data_offset;
  };
  std::vector<Placed> placed;
  placed.reserve(store.blocks_.size());
  // Sized once: growing a store of tens of megabytes under the lock stalls the game thread.
  size_t total = bytes.size();
  for (const auto& block : store.blocks_) {
    // Two zero bytes end each name, and each block adds one 16-byte index entry.
    if (block->size != 0) total += block->name.size() + 2 + block->size + 16;
  }
  bytes.reserve(total);
  for (const auto& block : store.blocks_) {
    if (block->size == 0) continue;
    Placed p{};
    p.name_offset = uint32_t(bytes.size());
    p.name_length = uint32_t(block->name.size() + 2);
    bytes.insert(bytes.end(), block->name.begin(), block->name.end());
    bytes.push_back(0);
    bytes.push_back(0);
    p.data_offset = uint32_t(bytes.size());
    p.data_size = block->size;
    bytes.resize(bytes.size() + block->size);
    uint8_t* out = bytes.data() + p.data_offset;
    // Marked by the game thread meanwhile, byte by byte.
    for (uint32_t i = 0; i < block->size; ++i) {
      // Relaxed loads make each byte well defined but give no snapshot of the block: a mark set
      // after its byte was copied waits for the next save.
      out[i] = std::atomic_ref<uint8_t>(block->data[i]).load(std::memory_order_relaxed);
    }
    placed.push_back(p);
  }
  const uint32_t index_offset = uint32_t(bytes.size());
  for (const Placed& p : placed) {
    LittleEndianAppendU32(bytes, p.name_offset);
    LittleEndianAppendU32(bytes, p.name_length);
    LittleEndianAppendU32(bytes, p.data_size);
    LittleEndianAppendU32(bytes, p.data_offset);
  }
  // Count and index offset are known only now, so they are patched into the zeroed header.
  LittleEndianPutU32(bytes, 12, uint32_t(placed.size()));
  LittleEndianPutU32(bytes, 16, index_offset);
  return bytes;
}

bool ReadTextStoreRead(ReadTextStore& store) {
  // Loading over existing blocks could wipe marks already made in this run.
  if (ReadTextStoreBlockCount(store) != 0) return true;
  const std::string path = AlreadyDataPath(store);
  if (!FileExists(path)) return false;
  std::optional<std::string> host_path = GamePathResolve(path);
  if (!host_path) return false;

  FileReadResult file;
  int error = FileAccessWithRetries(path, store.file_write_false_continue != 0,
                                    MessageBoxButtons::AbortRetryIgnore, [&] {
                                      file = FileReadHostPath(*host_path);
                                      // A failure without an error code becomes EIO, since 0 would
                                      // be taken as success.
                                      return file.ok ? 0 : (file.error != 0 ? file.error : EIO);
                                    });
  AlreadyDataParse parsed = AlreadyDataParse::Invalid;
  if (error == 0) parsed = ReadTextStoreLoad(store, file.data);
  // A failed read leaves the result at Invalid, so that file is kept as well. A damaged one is
  // kept too, yet still returns true because its good entries were loaded.
  if (parsed != AlreadyDataParse::Loaded) store.keep_unusable_file_ = true;
  return parsed != AlreadyDataParse::Invalid;
}

bool ReadTextStoreWrite(ReadTextStore& store) {
  if (ReadTextStoreBlockCount(store) == 0) return true;
  const std::string path = AlreadyDataPath(store);
  std::vector<uint8_t> bytes = ReadTextStoreSerialize(store);
  // The offsets in the image are 32-bit, so a larger image is refused before the existing file is
  // touched.
  if (bytes.size() > std::numeric_limits<uint32_t>::max()) return false;
  if (store.keep_unusable_file_) {
    // If setting the file aside fails, nothing is overwritten and the flag stays set, so the next
    // write tries again.
    if (!UnusableFileKeep(path)) return false;
    store.keep_unusable_file_ = false;
  }
  int error = FileAccessWithRetries(path, store.file_write_false_continue != 0,
                                    MessageBoxButtons::RetryCancel,
                                    [&] { return FileWriteAtomic(path, bytes); });
  return error == 0;
}

}  // namespace tarn
