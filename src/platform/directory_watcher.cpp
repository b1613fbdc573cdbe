/*
 * Waits for a change in one folder by polling an inotify descriptor together with an eventfd, so
 * that a single blocking call answers both file events and a stop request. Open leaves both
 * descriptors ready or both closed, Wait sleeps on the pair until one fires or the deadline
 * passes, and Stop writes to the eventfd. After a stop, waiting works again only once Open has
 * made new descriptors.
 */
#include "platform/directory_watcher.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>

#include "platform/sync.h"

namespace tarn {

namespace {

constexpr uint32_t kWatchedEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_CREATE;

// Reads every queued event; their details do not matter, only that something changed.
void EventsDrain(int fd) {
  alignas(inotify_event) char buffer[4096];
  // The descriptor is non-blocking, so read fails with EAGAIN once the queue is empty and ends the
  // loop; a blocking one would hang here.
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
}

}  // namespace

DirectoryWatcher::~DirectoryWatcher() {
  Close();
}

bool DirectoryWatcher::Open(const std::string& host_folder) {
  Close();
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  stop_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (inotify_fd_ < 0 || stop_fd_ < 0 ||
      inotify_add_watch(inotify_fd_, host_folder.c_str(), kWatchedEvents) < 0) {
    Close();
    return false;
  }
  return true;
}

void DirectoryWatcher::Close() {
  if (inotify_fd_ >= 0) ::close(inotify_fd_);
  if (stop_fd_ >= 0) ::close(stop_fd_);
  inotify_fd_ = -1;
  stop_fd_ = -1;
}

DirectoryWatcher::WaitResult DirectoryWatcher::Wait(uint32_t timeout_ms) {
  if (inotify_fd_ < 0) return WaitResult::Failed;
  // Fixed once, so a poll interrupted by a signal goes on with the time that is left.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    int poll_timeout = -1;
    if (timeout_ms != kInfinite) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      poll_timeout = left.count() > 0 ? int(left.count()) : 0;
    }
    pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, poll_timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return WaitResult::Failed;
    }
    // The stop request is never read back: it stays, so every later wait ends at once too.
    if (fds[0].revents != 0) return WaitResult::Stopped;
    if (fds[1].revents & POLLIN) {
      // Without draining, the next Wait would report the same events again.
      EventsDrain(inotify_fd_);
      return WaitResult::Changed;
    }
    if (fds[1].revents != 0) return WaitResult::Failed;
    if (ready == 0) return WaitResult::TimedOut;
  }
}

void DirectoryWatcher::Stop() {
  if (stop_fd_ < 0) return;
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(stop_fd_, &one, sizeof one);
}

}  // namespace tarn
