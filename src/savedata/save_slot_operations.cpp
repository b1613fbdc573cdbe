/*
 * Works on save files on disk without loading them into the game. Replacing a comment or thumbnail
 * reads the whole file, checks its start, appends the new section and points the header at it, so
 * the old section's bytes stay in the file unreferenced. These replacements, the copies and the
 * deletions hold the writer lock from start to end, while the plain queries do not take it.
 */
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "graphics/surface_bmp.h"
#include "graphics/surface_load.h"
#include "graphics/surface_scale.h"
#include "platform/file_io.h"
#include "platform/game_path.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_data_display.h"
#include "savedata/save_folder.h"
#include "savedata/save_writer_lock.h"
#include "shell/file_system.h"

namespace tarn {

namespace {

// A file that another program holds may come free; one that is not there never does.
constexpr int kAppendAttempts = 1001;
// With 1001 attempts, a file that stays busy is given up after about ten seconds, during which the
// caller keeps the writer lock.
constexpr uint32_t kAppendPauseMs = 10;
// The last of the eight magic bytes is not compared.
constexpr size_t kMagicCheckedBytes = 7;

std::optional<std::vector<uint8_t>> AppendTargetRead(std::string_view cp932_path) {
  for (int attempt = 0; attempt < kAppendAttempts; ++attempt) {
    FileReadResult read = FileReadAll(cp932_path);
    if (read.ok) return std::move(read.data);
    // Errors that waiting cannot cure end the loop at once.
    if (!FileErrorMayPass(read.error)) break;
    Sleep(kAppendPauseMs);
  }
  return std::nullopt;
}

// The size test also guarantees that the header fields patched by SectionAppend lie inside the
// image.
bool HeaderLooksRight(const std::vector<uint8_t>& image) {
  return image.size() >= kSaveHeaderSize &&
         std::memcmp(image.data(), kSaveMagic.data(), kMagicCheckedBytes) == 0;
}

// Appends a section and points the header field at it, in one atomic write.
bool SectionAppend(std::string_view cp932_path, std::vector<uint8_t> image,
                   std::span<const uint8_t> section, size_t field) {
  // Appending "abc" and its NUL to a file of 1000 bytes stores offset 1000 and size 4.
  const uint64_t offset = image.size();
  // The end of the new section must still be expressible in 32 bits; otherwise the file is left as
  // it was.
  if (offset + section.size() > UINT32_MAX) return false;
  image.insert(image.end(), section.begin(), section.end());
  LittleEndianPutU32(image, field, uint32_t(offset));
  LittleEndianPutU32(image, field + 4, uint32_t(section.size()));
  return FileWriteAtomic(cp932_path, image) == 0;
}

bool FileCopyKeepingTime(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> writer(SaveWriterLockGet());
  const auto source = GamePathResolve(from);
  const auto target = GamePathForCreate(to);
  if (!source || !target) return false;
  // The source is held completely in memory, together with its times, before the target is
  // touched, so a failed read leaves the target alone.
  const FileReadResult read = FileReadHostPath(*source);
  FileTimes times;
  if (!read.ok || !FileTimesGetHostPath(*source, times)) return false;
  return FileWriteAtomicHostPath(*target, read.data, times.last_write) == 0;
}

bool FileDelete(const std::string& cp932_name) {
  std::lock_guard<std::mutex> writer(SaveWriterLockGet());
  const auto path = GamePathResolve(cp932_name);
  // Deleting a file that does not exist answers false.
  return path && ::unlink(path->c_str()) == 0;
}

}  // namespace

bool SaveDataTimeGet(int32_t slot, uint64_t* local_file_time) {
  return FileTimeGet(SaveDataFileNameMake(slot), nullptr, nullptr, local_file_time);
}

bool SaveDataCommentsGet(int32_t slot, SaveDataHeaderTexts& out) {
  return SaveDataHeaderRead(SaveDataFileNameMake(slot), out);
}

bool SaveDataCommentSet(int32_t slot, std::string_view text) {
  return SaveDataCommentAppend(SaveDataFileNameMake(slot), text);
}

bool SaveDataCommentAppend(std::string_view cp932_path, std::string_view text) {
  // Locked before the read: a save made between reading and writing would otherwise be overwritten
  // with the older image.
  std::lock_guard<std::mutex> writer(SaveWriterLockGet());
  auto image = AppendTargetRead(cp932_path);
  if (!image || !HeaderLooksRight(*image)) return false;
  // Without a NUL, find answers npos and the minimum picks the full length. The text is not
  // shortened here; SaveDataHeaderRead limits what is shown to 255 bytes by default.
  std::vector<uint8_t> comment(text.begin(), text.begin() + std::min(text.size(), text.find('\0')));
  comment.push_back(0);
  return SectionAppend(cp932_path, std::move(*image), comment, save_header::kComment1);
}

bool SaveDataThumbnailAppend(std::string_view cp932_path, std::string_view picture_name) {
  std::lock_guard<std::mutex> writer(SaveWriterLockGet());
  auto image = AppendTargetRead(cp932_path);
  if (!image || !HeaderLooksRight(*image)) return false;
  Surface picture;
  // Every failure from here on returns before the write, so the save keeps its old thumbnail.
  if (!SurfaceLoad(picture, picture_name)) return false;
  const SaveDataDisplaySettings& display = SaveDataDisplayGet();
  Surface thumbnail;
  if (!SurfaceCreate(thumbnail, display.thumbnail_width, display.thumbnail_height, 32))
    return false;
  // The picture is stretched to the configured size without regard to its proportions, then turned
  // into a BMP by the same call that a normal save uses.
  SurfaceStretchBlit(thumbnail, 0, 0, thumbnail.width, thumbnail.height, picture, 0, 0,
                     picture.width, picture.height);
  std::vector<uint8_t> bmp;
  if (!SurfaceBmpImageGet(thumbnail, bmp)) return false;
  return SectionAppend(cp932_path, std::move(*image), bmp, save_header::kThumbnail);
}

bool SaveDataFileCopy(int32_t from, int32_t to) {
  return FileCopyKeepingTime(SaveDataFileNameMake(from), SaveDataFileNameMake(to));
}

bool SaveDataImport(std::string_view name, int32_t slot) {
  return FileCopyKeepingTime(SaveFolderFileName(name), SaveDataFileNameMake(slot));
}

// Takes the writer lock itself, so a caller such as SaveDataRead must not hold it yet.
bool SaveDataFileDelete(int32_t slot) {
  return FileDelete(SaveDataFileNameMake(slot));
}

bool SaveDirectoryFileDelete(std::string_view name) {
  return FileDelete(SaveFolderFileName(name));
}

}  // namespace tarn
