#pragma once

// The single-instance guard: an flock on a lock file named after the mutex name, in
// $XDG_RUNTIME_DIR (else /tmp), taken atomically and held for the process's life.

#include <string>
#include <string_view>

namespace tarn {

class InstanceLock {
 public:
  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // False when another process holds the lock of this name (or the file cannot be made).
  bool Acquire(std::string_view name);
  void Release();

 private:
  int fd_ = -1;
};

}  // namespace tarn
