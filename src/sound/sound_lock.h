#pragma once

// The sound lock: re-entrant, guarding the SoundManager, its sounds and groups. A thread that
// must wait for the SoundTimerThread (a stop fade) lets go of every level it holds first and
// takes them back afterwards, so that the timer can go on fading meanwhile.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace tarn {

class SoundLockType {
 public:
  void lock();
  void unlock();
  // Leaves every level the calling thread holds (none when it holds none) and answers how many.
  uint32_t ReleaseAll();
  void Reacquire(uint32_t depth);
  // `watch(data)` runs, with the lock still held, each time a thread lets go of its outermost
  // hold (the sound timer sleeps until the state it ticks changes).
  void ReleaseWatchSet(void (*watch)(void*), void* data);

 private:
  std::recursive_mutex mutex_;
  std::atomic<std::thread::id> owner_{};
  uint32_t depth_ = 0;  // written only by the holder
  std::atomic<void (*)(void*)> watch_{nullptr};
  std::atomic<void*> watch_data_{nullptr};
};

SoundLockType& SoundLock();

using SoundLockGuard = std::lock_guard<SoundLockType>;

}  // namespace tarn
