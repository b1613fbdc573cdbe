#pragma once

// Events, the re-entrant lock, sleeping and the millisecond clock.

#include <condition_variable>
#include <cstdint>
#include <initializer_list>
#include <mutex>

namespace tarn {

inline constexpr uint32_t kInfinite = 0xFFFFFFFF;

// A manual- or auto-reset event with timed waits.
class Event {
 public:
  explicit Event(bool manual_reset = true, bool initially_set = false);
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  void Set();
  void Reset();
  bool IsSet() const;
  // True when the event was set within the time-out (kInfinite waits for ever). An auto-reset
  // event is reset by the wait that sees it.
  bool Wait(uint32_t timeout_ms = kInfinite);

  // Index of the first set event of the list, or -1 on time-out.
  static int WaitAny(std::initializer_list<Event*> events, uint32_t timeout_ms);

 private:
  bool TryTake();  // under mutex_

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool manual_reset_;
  bool set_;
};

// Re-entrant lock (the render lock and the sound lock are taken recursively).
class RecursiveLock {
 public:
  void Lock() { mutex_.lock(); }
  void Unlock() { mutex_.unlock(); }
  bool TryLock() { return mutex_.try_lock(); }
  // For std::lock_guard / std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

 private:
  std::recursive_mutex mutex_;
};

using RecursiveLockGuard = std::lock_guard<RecursiveLock>;

void Sleep(uint32_t milliseconds);

// Milliseconds since an arbitrary start; wraps like the 32-bit system counter.
uint32_t TickCountGet();
// Test seam: the clock reads `milliseconds` until it is called with 0.
void TickCountFreeze(uint32_t milliseconds);

}  // namespace tarn
