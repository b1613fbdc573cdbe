#pragma once

// Which instructions of each script were already executed (one mark byte per code word) and
// which options of each choice were taken, kept across runs in "Already.dat". Blocks are named
// byte arrays handed out by name and size; they are never freed, so a handed-out pointer stays
// valid until the process ends and its owner marks it in place.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarn {

inline constexpr std::string_view kAlreadyDataFileName = "Already.dat";
inline constexpr std::string_view kAlreadyDataMagic = "TNALREADY01";
inline constexpr size_t kAlreadyDataHeaderSize = 20;
inline constexpr size_t kAlreadyDataIndexEntrySize = 16;

struct ReadTextBlock {
  std::string name;  // CP932
  uint32_t size = 0;
  std::unique_ptr<uint8_t[]> data;
};

enum class AlreadyDataParse {
  Loaded,   // every entry was taken
  Damaged,  // the file's frame is sound but some entries were skipped
  Invalid,  // not a read-text file (too short, wrong magic, the placeholder of an unfinished write)
};

class ReadTextStore {
 public:
  ReadTextStore() = default;
  ReadTextStore(const ReadTextStore&) = delete;
  ReadTextStore& operator=(const ReadTextStore&) = delete;

  // Set by start-up before the read: "FileWriteFalseContinue" and the save folder (CP932,
  // empty or ending with a backslash).
  uint8_t file_write_false_continue = 0;
  std::string save_folder;

 private:
  friend uint8_t* ReadTextStoreBlockGet(ReadTextStore&, std::string_view, uint32_t);
  friend bool ReadTextStoreRead(ReadTextStore&);
  friend bool ReadTextStoreWrite(ReadTextStore&);
  friend AlreadyDataParse ReadTextStoreLoad(ReadTextStore&, std::span<const uint8_t>);
  friend std::vector<uint8_t> ReadTextStoreSerialize(ReadTextStore&);
  friend size_t ReadTextStoreBlockCount(ReadTextStore&);

  uint8_t* BlockGetLocked(std::string_view name, uint32_t size);

  std::mutex lock_;
  std::vector<std::unique_ptr<ReadTextBlock>> blocks_;  // in the order of their creation
  // Folded name and size to block, for the look-up.
  std::map<std::pair<std::string, uint32_t>, ReadTextBlock*> by_name_;
  // The file found at start-up could not be used: it is set aside before the first write.
  bool keep_unusable_file_ = false;
};

ReadTextStore& ReadTextStoreGet();

// The data of the block of that name and size, a new zeroed one when there is none. Names match
// with ASCII letters taken as equal in either case.
uint8_t* ReadTextStoreBlockGet(ReadTextStore& store, std::string_view name, uint32_t size);
// The same on the process-wide store.
uint8_t* ReadTextStoreBlockGet(std::string_view name, uint32_t size);

// Reads "Already.dat" once: true when it was read (or the store already holds blocks), false when
// there is no usable file. A file that exists but is unusable or damaged is renamed to
// "Already.dat.bad" before the first write replaces it.
bool ReadTextStoreRead(ReadTextStore& store);
// Writes "Already.dat" atomically: true when written or when the store is empty (then an existing
// file is left as it is), false when the write failed.
bool ReadTextStoreWrite(ReadTextStore& store);

// The file's bytes into the store, and the store as the file's bytes.
AlreadyDataParse ReadTextStoreLoad(ReadTextStore& store, std::span<const uint8_t> file);
std::vector<uint8_t> ReadTextStoreSerialize(ReadTextStore& store);
size_t ReadTextStoreBlockCount(ReadTextStore& store);

}  // namespace tarn
