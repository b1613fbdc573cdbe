/*
 * Turns logind signals about this process's session into window messages. Registration opens the
 * system bus, finds the session's object path, adds three signal matches and then hands the bus to
 * a thread running Listen, whose sd_bus_process calls run the handlers that post. One SessionWatch
 * owns the bus, slots, eventfd and thread, and destroying it is how listening stops. The matches
 * must be in place before the thread starts, because the bus is used by one thread at a time.
 */
#include "platform/session_watch.h"

#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_constants.h"

namespace tarn {

namespace {

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kSessionInterface = "org.freedesktop.login1.Session";

// The bus belongs to the listening thread once it runs; before, to the registering one.
struct SessionWatch {
  WindowHandle window = kNoWindow;
  sd_bus* bus = nullptr;
  std::vector<sd_bus_slot*> slots;
  int stop_fd = -1;
  std::thread thread;

  // Also cleans up a registration that failed halfway: each part is released only if it was made.
  // The thread is woken through the eventfd and joined first, since it uses the bus and the
  // descriptor until it returns.
  ~SessionWatch() {
    if (thread.joinable()) {
      const uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = ::write(stop_fd, &one, sizeof one);
      thread.join();
    }
    for (sd_bus_slot* slot : slots) sd_bus_slot_unref(slot);
    if (bus != nullptr) sd_bus_flush_close_unref(bus);
    if (stop_fd >= 0) ::close(stop_fd);
  }
};

// Guards the pointer below, not the object it points to, which the listening thread uses without
// this lock.
std::mutex watch_lock;
std::unique_ptr<SessionWatch> watch;

// The data pointer is the SessionWatch that MatchAdd registered with the handler.
void Post(void* data, uint32_t event) {
  MessagePost(static_cast<SessionWatch*>(data)->window, WM_WTSSESSION_CHANGE, event, 0);
}

int OnLock(sd_bus_message*, void* data, sd_bus_error*) {
  Post(data, WTS_SESSION_LOCK);
  return 0;
}

int OnUnlock(sd_bus_message*, void* data, sd_bus_error*) {
  Post(data, WTS_SESSION_UNLOCK);
  return 0;
}

// PropertiesChanged (interface, changed {name: value}, invalidated names): only Active counts.
int OnPropertiesChanged(sd_bus_message* message, void* data, sd_bus_error*) {
  const char* interface = nullptr;
  if (sd_bus_message_read(message, "s", &interface) < 0 ||
      std::strcmp(interface, kSessionInterface) != 0 ||
      sd_bus_message_enter_container(message, 'a', "{sv}") < 0) {
    return 0;
  }
  while (sd_bus_message_enter_container(message, 'e', "sv") > 0) {
    const char* name = nullptr;
    if (sd_bus_message_read(message, "s", &name) < 0) return 0;
    if (std::strcmp(name, "Active") == 0) {
      int active = 0;
      if (sd_bus_message_read(message, "v", "b", &active) < 0) return 0;
      Post(data, active ? WTS_CONSOLE_CONNECT : WTS_CONSOLE_DISCONNECT);
    } else if (sd_bus_message_skip(message, "v") < 0) {
      return 0;
    }
    sd_bus_message_exit_container(message);
  }
  return 0;
}

// The object path of this process's session, or empty.
std::string SessionPathGet(sd_bus* bus) {
  sd_bus_error error = SD_BUS_ERROR_NULL;
  sd_bus_message* reply = nullptr;
  std::string path;
  if (sd_bus_call_method(bus, kLogin, "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                         "GetSessionByPID", &error, &reply, "u", uint32_t(getpid())) >= 0) {
    const char* found = nullptr;
    // The string belongs to the reply, so it is copied before the reply is released.
    if (sd_bus_message_read(reply, "o", &found) >= 0) path = found;
  }
  sd_bus_message_unref(reply);
  sd_bus_error_free(&error);
  return path;
}

// The slot holds the match in place, so it is kept until the watch is destroyed.
bool MatchAdd(SessionWatch& w, const std::string& path, const char* interface, const char* member,
              sd_bus_message_handler_t handler) {
  sd_bus_slot* slot = nullptr;
  if (sd_bus_match_signal(w.bus, &slot, kLogin, path.c_str(), interface, member, handler, &w) < 0) {
    return false;
  }
  w.slots.push_back(slot);
  return true;
}

void Listen(SessionWatch& w) {
  for (;;) {
    const int processed = sd_bus_process(w.bus, nullptr);
    if (processed < 0) return;
    // One call handles a limited amount of work, so it is repeated until nothing is left before
    // the thread sleeps.
    if (processed > 0) continue;
    uint64_t until = UINT64_MAX;
    sd_bus_get_timeout(w.bus, &until);
    int timeout_ms = -1;
    if (until != UINT64_MAX) {
      struct timespec now;
      clock_gettime(CLOCK_MONOTONIC, &now);
      const uint64_t now_us = uint64_t(now.tv_sec) * 1000000 + uint64_t(now.tv_nsec) / 1000;
      // The bus gives an absolute time in microseconds, while poll wants a wait in milliseconds.
      // Rounding up turns 1500 into 2 ms and keeps a wait of 300 from becoming 0, which would spin
      // until the time came. With no deadline the wait stays at -1, without end.
      timeout_ms = until > now_us ? int((until - now_us + 999) / 1000) : 0;
    }
    pollfd fds[2] = {{sd_bus_get_fd(w.bus), short(sd_bus_get_events(w.bus)), 0},
                     {w.stop_fd, POLLIN, 0}};
    // An interrupted poll leaves both revents at 0, so the loop simply goes round again.
    if (poll(fds, 2, timeout_ms) < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
  }
}

}  // namespace

bool SessionNotificationRegister(WindowHandle window) {
  // The old watch ends first, so when a later step fails no watch is left running.
  SessionNotificationUnregister();
  auto w = std::make_unique<SessionWatch>();
  w->window = window;
  if (sd_bus_open_system(&w->bus) < 0) {
    w->bus = nullptr;
    return false;
  }
  const std::string path = SessionPathGet(w->bus);
  if (path.empty()) return false;
  if (!MatchAdd(*w, path, kSessionInterface, "Lock", OnLock) ||
      !MatchAdd(*w, path, kSessionInterface, "Unlock", OnUnlock) ||
      !MatchAdd(*w, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                OnPropertiesChanged)) {
    return false;
  }
  w->stop_fd = eventfd(0, EFD_CLOEXEC);
  if (w->stop_fd < 0) return false;
  // The thread gets the plain pointer because w is moved from below; the object itself stays at
  // the same address.
  SessionWatch* listening = w.get();
  w->thread = std::thread([listening] { Listen(*listening); });
  std::lock_guard guard(watch_lock);
  watch = std::move(w);
  return true;
}

void SessionNotificationUnregister() {
  // Declared outside the inner block so that the destructor, which joins the thread, runs after
  // the lock is released.
  std::unique_ptr<SessionWatch> ending;
  {
    std::lock_guard guard(watch_lock);
    ending = std::move(watch);
  }
}

}  // namespace tarn
