#pragma once

// Events, the re-entrant lock, sleeping and the millisecond clock.

#include <atomic>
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
  void Lock() {
    mutex_.lock();
    ++depth_;
  }
  void Unlock() {
    if (--depth_ == 0) Released();
    mutex_.unlock();
  }
  bool TryLock() {
    if (!mutex_.try_lock()) return false;
    ++depth_;
    return true;
  }
  // For std::lock_guard / std::unique_lock.
  void lock() { Lock(); }
  void unlock() { Unlock(); }
  bool try_lock() { return TryLock(); }

  // `watch(data)` runs, with the lock still held, each time a thread lets go of its outermost
  // hold: a thread sleeping until the guarded state changes learns of every change.
  void ReleaseWatchSet(void (*watch)(void*), void* data) {
    watch_data_.store(data, std::memory_order_relaxed);
    watch_.store(watch, std::memory_order_release);
  }

 private:
  void Released() {
    if (auto watch = watch_.load(std::memory_order_acquire)) {
      watch(watch_data_.load(std::memory_order_relaxed));
    }
  }

  std::recursive_mutex mutex_;
  uint32_t depth_ = 0;  // written only by the holder
  std::atomic<void (*)(void*)> watch_{nullptr};
  std::atomic<void*> watch_data_{nullptr};
};

using RecursiveLockGuard = std::lock_guard<RecursiveLock>;

void Sleep(uint32_t milliseconds);

// Milliseconds since an arbitrary start; wraps like the 32-bit system counter.
uint32_t TickCountGet();
// Test seam: the clock reads `milliseconds` until it is called with 0.
void TickCountFreeze(uint32_t milliseconds);

}  // namespace tarn
