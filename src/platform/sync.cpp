#include "platform/sync.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace tarn {

namespace {

// WaitAny sleeps on this one condition; every Set bumps the generation under its mutex, after the
// event itself is set, so a waiter that saw no event set cannot miss the wake-up. Never
// destroyed: threads left running at exit (the signal watcher) may still set events.
struct AnyState {
  std::mutex mutex;
  std::condition_variable changed;
  uint64_t generation = 0;
};

AnyState& Any() {
  static AnyState* state = new AnyState;
  return *state;
}

}  // namespace

Event::Event(bool manual_reset, bool initially_set)
    : manual_reset_(manual_reset), set_(initially_set) {}

void Event::Set() {
  {
    std::lock_guard lock(mutex_);
    set_ = true;
    // Under the lock: a waiter that returns may destroy the event at once.
    changed_.notify_all();
  }
  AnyState& any = Any();
  {
    std::lock_guard lock(any.mutex);
    ++any.generation;
  }
  any.changed.notify_all();
}

void Event::Reset() {
  std::lock_guard lock(mutex_);
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard lock(mutex_);
  return set_;
}

bool Event::TryTake() {
  if (!set_) return false;
  if (!manual_reset_) set_ = false;
  return true;
}

bool Event::Wait(uint32_t timeout_ms) {
  std::unique_lock lock(mutex_);
  if (timeout_ms == kInfinite) {
    changed_.wait(lock, [this] { return set_; });
  } else if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                [this] { return set_; })) {
    return false;
  }
  return TryTake();
}

int Event::WaitAny(std::initializer_list<Event*> events, uint32_t timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  AnyState& any = Any();
  std::unique_lock lock(any.mutex);
  for (;;) {
    int index = 0;
    for (Event* event : events) {
      std::lock_guard event_lock(event->mutex_);
      if (event->TryTake()) return index;
      ++index;
    }
    const uint64_t seen = any.generation;
    auto changed = [&] { return any.generation != seen; };
    if (timeout_ms == kInfinite) {
      any.changed.wait(lock, changed);
    } else if (!any.changed.wait_until(lock, deadline, changed)) {
      return -1;
    }
  }
}

void Sleep(uint32_t milliseconds) {
  // A zero sleep gives up the rest of the time slice.
  if (milliseconds == 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
}

namespace {

// Test seam: 0 runs the clock; any other value is what it reads.
std::atomic<uint32_t> frozen_tick{0};

}  // namespace

void TickCountFreeze(uint32_t milliseconds) {
  frozen_tick = milliseconds;
}

uint32_t TickCountGet() {
  if (const uint32_t frozen = frozen_tick) return frozen;
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

}  // namespace tarn
