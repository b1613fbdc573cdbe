#include "platform/instance_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tarn {

namespace {

constexpr size_t kFileNameLimit = 200;  // well inside the 255 bytes of a file name

// Every byte but letters, digits, '_' and '-' becomes %XX, so the escaped form is a file name
// without '/' or '.', and two names never give one form.
std::string NameEscaped(std::string_view name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const uint8_t byte = uint8_t(c);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '-') {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    }
  }
  return out;
}

std::string LockFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat info;
  if (runtime && *runtime && stat(runtime, &info) == 0 && S_ISDIR(info.st_mode)) return runtime;
  return "/tmp";
}

// Lock file of a name. Mutex names carry the game folder's path and can outgrow a file name: a
// long escaped name is cut into folders of a fixed size under "tarn-locks".
std::string LockPath(std::string_view name) {
  const std::string escaped = NameEscaped(name);
  std::string path = LockFolder();
  if (escaped.size() <= kFileNameLimit) return path + "/tarn-" + escaped + ".lock";
  path += "/tarn-locks";
  mkdir(path.c_str(), 0700);
  size_t pos = 0;
  for (; escaped.size() - pos > kFileNameLimit; pos += kFileNameLimit) {
    path += "/" + escaped.substr(pos, kFileNameLimit);
    mkdir(path.c_str(), 0700);
  }
  return path + "/" + escaped.substr(pos) + ".lock";
}

}  // namespace

InstanceLock::~InstanceLock() {
  Release();
}

bool InstanceLock::Acquire(std::string_view name) {
  Release();
  const std::string path = LockPath(name);
  // No symlinks: the folder may be /tmp, shared with everyone.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

void InstanceLock::Release() {
  // The file stays: removing it would let a newcomer lock a fresh file while the old one is held.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace tarn
