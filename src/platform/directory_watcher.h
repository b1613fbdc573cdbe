#pragma once

// Waits for file changes in one folder (close after write, moves in, creation, deletion).
// A stop request wakes the waiter at once.

#include <cstdint>
#include <string>

namespace tarn {

class DirectoryWatcher {
 public:
  DirectoryWatcher() = default;
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  bool Open(const std::string& host_folder);
  void Close();

  enum class WaitResult { Changed, Stopped, TimedOut, Failed };
  // Blocks until a change in the folder, a Stop() or the time-out (kInfinite waits for ever).
  WaitResult Wait(uint32_t timeout_ms);
  // Callable from any thread.
  void Stop();

 private:
  int inotify_fd_ = -1;
  int stop_fd_ = -1;
};

}  // namespace tarn
