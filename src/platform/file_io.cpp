/*
 * Reads whole files into memory and replaces files atomically, for game names and for host paths.
 * The calls that take a game name resolve it first and then hand over to their HostPath
 * counterparts, so the real work is done there. Failures travel as plain int codes, errno values
 * or the two refusal codes, which can be turned into text and shown in an error box. A write that
 * dies midway leaves a temporary file whose name pattern the leftover removal recognizes, so the
 * code that builds names and the code that tests them must change together.
 */
#include "platform/file_io.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

#include "platform/cp932.h"
#include "platform/game_path.h"
#include "platform/message_box.h"

namespace tarn {

namespace {

// Atomic because the switch and the writes that look at it may run on different threads.
std::atomic<bool> fail_before_rename = false;
std::atomic<uint32_t> temp_counter = 0;

// Owns one descriptor and closes it on scope exit. A negative value, as a failed open gives, is
// held but not closed, so callers can wrap first and test get() after.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Closes now and returns the errno of a failed close (data may be lost there), else 0.
  int Close() {
    const int result = ::close(fd_);
    // Marks the descriptor as gone even when the close failed, so that the destructor does not
    // close a number that another thread may have been given meanwhile.
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

int WriteAll(int fd, std::span<const uint8_t> data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    // A write may take only part of the data, so the loop goes on with what is left.
    data = data.subspan(size_t(written));
  }
  return 0;
}

// "/a/b" gives "/a", "/b" gives "/", and a bare "b" gives ".", the folder that a relative path
// starts from.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Makes the rename itself durable; a failure here leaves a complete file either way.
void FolderSync(const std::string& folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

constexpr std::string_view kTempInfix = ".tmp-";

// Whether a file name is one of TempCreate's: NAME.tmp-PID-COUNT.
bool IsTempName(std::string_view name) {
  // Searches from the end, so a NAME that itself contains the infix still works. For
  // "save.dat.tmp-812-3" the tail is "812-3", and both sides of its first dash must be digits;
  // "812-3-4" fails because "3-4" is not all digits.
  const size_t infix = name.rfind(kTempInfix);
  if (infix == std::string_view::npos || infix == 0) return false;
  const std::string_view tail = name.substr(infix + kTempInfix.size());
  const size_t dash = tail.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(tail.substr(0, dash)) &&
         digits(tail.substr(dash + 1));
}

// Creates a fresh temporary file next to `path`; the mode follows the umask like a new file.
int TempCreate(const std::string& path, std::string& temp_path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temp_path = path + std::string(kTempInfix) + std::to_string(getpid()) + "-" +
                std::to_string(temp_counter++);
    // O_EXCL makes the open fail with EEXIST if the name is taken, for instance by a leftover of
    // an earlier process with the same PID. The next attempt then has a new count; any other error
    // ends the search at once, with errno left for the caller.
    const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// The error of a name that resolved to nothing.
int UnresolvedError(std::string_view cp932_name, bool link_leads_out) {
  if (GamePathRefused(cp932_name)) return kFileNameRefusedError;
  return link_leads_out ? kFileLinkRefusedError : ENOENT;
}

}  // namespace

FileReadResult FileReadAll(std::string_view cp932_name, uint64_t limit) {
  bool link_leads_out = false;
  const auto path = GamePathResolve(cp932_name, &link_leads_out);
  if (!path) {
    FileReadResult result;
    result.error = UnresolvedError(cp932_name, link_leads_out);
    return result;
  }
  return FileReadHostPath(*path, limit);
}

namespace {

// 0 or the errno value; the data stays within the limit, also for a file that grows meanwhile.
int ReadUpTo(int fd, uint64_t limit, std::vector<uint8_t>& data) {
  uint8_t buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (count == 0) return 0;
    // data.size() never exceeds the limit, so the subtraction cannot wrap, while a sum could near
    // the top of the range. With a limit of 10 and 8 bytes held, a read of 3 is refused because 3
    // > 2.
    if (uint64_t(count) > limit - data.size()) return EFBIG;
    data.insert(data.end(), buffer, buffer + count);
  }
}

}  // namespace

FileReadResult FileReadHostPath(const std::string& host_path, uint64_t limit) {
  FileReadResult result;
  FileDescriptor fd(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    result.error = errno;
    return result;
  }
  struct stat info;
  if (fstat(fd.get(), &info) != 0) {
    result.error = errno;
    return result;
  }
  if (S_ISDIR(info.st_mode)) {
    result.error = EISDIR;
    return result;
  }
  // Only a regular file's size is checked up front; for anything else ReadUpTo alone enforces the
  // limit.
  if (S_ISREG(info.st_mode) && uint64_t(info.st_size) > limit) {
    result.error = EFBIG;
    return result;
  }
  try {
    if (S_ISREG(info.st_mode)) result.data.reserve(size_t(info.st_size));
    result.error = ReadUpTo(fd.get(), limit, result.data);
  } catch (const std::bad_alloc&) {
    result.error = ENOMEM;
  }
  if (result.error != 0) {
    // Drops a partly read file, so a failed result carries no data.
    result.data = {};
    return result;
  }
  result.ok = true;
  return result;
}

int FileWriteAtomic(std::string_view cp932_name, std::span<const uint8_t> data) {
  bool link_leads_out = false;
  const auto path = GamePathForCreate(cp932_name, &link_leads_out);
  if (!path) return UnresolvedError(cp932_name, link_leads_out);
  return FileWriteAtomicHostPath(*path, data);
}

int FileWriteAtomicHostPath(const std::string& host_path, std::span<const uint8_t> data,
                            std::optional<uint64_t> last_write) {
  // Past a file-size limit a write then fails with EFBIG instead of ending the process.
  static std::once_flag size_signal_ignored;
  std::call_once(size_signal_ignored, [] { ::signal(SIGXFSZ, SIG_IGN); });
  std::string temp_path;
  FileDescriptor fd(TempCreate(host_path, temp_path));
  if (fd.get() < 0) return errno;
  int error = WriteAll(fd.get(), data);
  if (error == 0 && last_write) {
    // Moves the count from 1601 to 1970. A last_write of 116444736015000000 leaves 15000000 ticks,
    // which become 1 second and 500000000 ns below. UTIME_OMIT leaves the access time alone. This
    // comes after the data, since writing would set the time anew, and before the fsync, which
    // then covers it too.
    const int64_t ticks =
        int64_t(*last_write) - kFileTimeUnixEpochSeconds * kFileTimeTicksPerSecond;
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {time_t(ticks / kFileTimeTicksPerSecond), long(ticks % kFileTimeTicksPerSecond) * 100}};
    if (::futimens(fd.get(), times) != 0) error = errno;
  }
  if (error == 0 && ::fsync(fd.get()) != 0) error = errno;
  // Closed before the rename, so an error that only the close reports still keeps the old file in
  // place.
  if (error == 0) error = fd.Close();
  // Returns without the unlink below, so the temporary file stays behind as after a crash.
  if (error == 0 && fail_before_rename) return EIO;
  if (error == 0 && ::rename(temp_path.c_str(), host_path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp_path.c_str());
    return error;
  }
  FolderSync(FolderOf(host_path));
  return 0;
}

bool FileTimesGetHostPath(const std::string& host_path, FileTimes& times) {
  times = FileTimes{};
  FileDescriptor fd(::open(host_path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct statx info;
  // The empty path with AT_EMPTY_PATH asks about the open descriptor itself, so the name is not
  // looked up a second time.
  if (statx(fd.get(), "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return false;
  if (S_ISDIR(info.stx_mode)) return false;
  auto windows_time = [](const statx_timestamp& t) {
    return uint64_t((t.tv_sec + kFileTimeUnixEpochSeconds) * kFileTimeTicksPerSecond +
                    t.tv_nsec / 100);
  };
  // The returned mask tells whether the file system supplied a birth time.
  times.creation = windows_time((info.stx_mask & STATX_BTIME) ? info.stx_btime : info.stx_ctime);
  times.last_access = windows_time(info.stx_atime);
  times.last_write = windows_time(info.stx_mtime);
  return true;
}

std::string FileErrorText(int error) {
  if (error == kFileNameRefusedError) return "the name leaves the game folder";
  if (error == kFileLinkRefusedError) return "a link leads out of the game folder";
  char buffer[256];
  // Uses the returned pointer and not the buffer, because the GNU strerror_r may return a fixed
  // string and leave the buffer untouched.
  return Utf8ToCp932(strerror_r(error, buffer, sizeof buffer));
}

int FileWriteLeftoversRemove(const std::string& host_folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(host_folder.c_str()), closedir);
  if (!dir) return 0;
  int removed = 0;
  while (const dirent* entry = readdir(dir.get())) {
    if (!IsTempName(entry->d_name)) continue;
    // Only plain files: a link or folder of that name is not one of ours.
    struct stat info;
    if (fstatat(dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode)) {
      continue;
    }
    // Works relative to the open folder; a file that cannot be removed is just not counted.
    if (unlinkat(dirfd(dir.get()), entry->d_name, 0) == 0) ++removed;
  }
  return removed;
}

bool FileErrorMayPass(int error) {
  switch (error) {
    case EAGAIN:
    case EBUSY:
    case EINTR:
    case ETXTBSY:
    case EMFILE:
    case ENFILE:
      return true;
    default:
      return false;
  }
}

std::string FileAccessErrorText(std::string_view name, int code, std::string_view comment) {
  char code_text[16];
  // Eight hex digits at most, so the buffer suffices; 32 prints as "20" and -1 as "ffffffff".
  std::snprintf(code_text, sizeof code_text, "%x", static_cast<unsigned>(code));
  return "filename:" + std::string(name) + "\nerrorcode:" + code_text +
         "\n\nerrorcomment:" + std::string(comment);
}

int FileAccessErrorAsk(std::string_view name, int code, std::string_view comment,
                       MessageBoxButtons buttons, MessageBoxIcon icon) {
  const int answer = MessageBoxShow(kFileAccessErrorCaption,
                                    FileAccessErrorText(name, code, comment), buttons, icon);
  // _Exit runs no destructors or atexit handlers.
  if (answer == IDABORT) std::_Exit(kFileAccessAbortExitCode);
  return answer;
}

// Stays in force for all later writes until called with false.
void FileWriteAtomicFailBeforeRename(bool fail) {
  fail_before_rename = fail;
}

}  // namespace tarn
