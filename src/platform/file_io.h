#pragma once

// Whole-file reads with errno for "File Access Error" boxes, and the atomic write for save-type
// files: a temporary file in the same folder, fsync, then a rename over the old file, so that a
// crash or a full disk leaves the old file whole.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win_constants.h"

namespace tarn {

// The error of a name refused because it would leave the game folder; no errno value is as large.
inline constexpr int kFileNameRefusedError = 0x1000;
// The error of an entry that is there, but whose links lead out of the game folder.
inline constexpr int kFileLinkRefusedError = 0x1001;

struct FileReadResult {
  bool ok = false;
  // errno value when !ok: ENOENT for a name that does not resolve, kFileNameRefusedError or
  // kFileLinkRefusedError for a refused one.
  int error = 0;
  std::vector<uint8_t> data;
};

// What a whole-file read takes at most unless its reader names another limit: a larger file is
// refused with EFBIG before anything is allocated.
inline constexpr uint64_t kFileReadLimit = uint64_t{256} << 20;

// Reads a game-folder file (CP932 name, resolved by GamePathResolve). Running out of memory is
// reported as ENOMEM.
FileReadResult FileReadAll(std::string_view cp932_name, uint64_t limit = kFileReadLimit);
// Reads a host path as it stands (UTF-8).
FileReadResult FileReadHostPath(const std::string& host_path, uint64_t limit = kFileReadLimit);

// Writes a game-folder file atomically. Returns 0 or the errno value of the failure.
int FileWriteAtomic(std::string_view cp932_name, std::span<const uint8_t> data);
// `last_write` (a file time, as FileTimes holds it) becomes the new file's last-write time.
int FileWriteAtomicHostPath(const std::string& host_path, std::span<const uint8_t> data,
                            std::optional<uint64_t> last_write = std::nullopt);

// Removes the temporary files that an atomic write in that folder left when the process died in
// the middle of it. Only while no other write can be running there (the instance lock is held).
// Returns how many went.
int FileWriteLeftoversRemove(const std::string& host_folder);

// Whether a failure with that errno value may pass by itself (a busy file, too many open files),
// so that trying again makes sense; a full disk or a missing folder does not.
bool FileErrorMayPass(int error);

// strerror text of an errno value (or the refusal's own text), as CP932 for the engine's boxes.
std::string FileErrorText(int error);

inline constexpr std::string_view kFileAccessErrorCaption = "File Access Error";
// The body of a "File Access Error" box: the name, the code in hexadecimal and the comment.
std::string FileAccessErrorText(std::string_view name, int code, std::string_view comment);

// The exit code of a process that Abort in a "File Access Error" box ended.
inline constexpr int kFileAccessAbortExitCode = 1;
// Shows the "File Access Error" box and returns the answer. Abort ends the process at once
// with kFileAccessAbortExitCode, without the orderly end: the reader asked to stop there.
int FileAccessErrorAsk(std::string_view name, int code, std::string_view comment,
                       MessageBoxButtons buttons, MessageBoxIcon icon);

// File times as Windows counts them: 100 ns units since 1601-01-01, UTC.
inline constexpr int64_t kFileTimeTicksPerSecond = 10000000;
inline constexpr int64_t kFileTimeUnixEpochSeconds = 11644473600;  // 1601-01-01 to 1970-01-01
struct FileTimes {
  uint64_t creation = 0;  // the birth time where the file system keeps one, else the change time
  uint64_t last_access = 0;
  uint64_t last_write = 0;
};
// False when the file cannot be opened for reading or is a folder.
bool FileTimesGetHostPath(const std::string& host_path, FileTimes& times);

// Test seam: when set, FileWriteAtomic* stops after writing and syncing the temporary file and
// before the rename, as a crash there would, and reports EIO.
void FileWriteAtomicFailBeforeRename(bool fail);

}  // namespace tarn
