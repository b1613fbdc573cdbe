/*
 * Wraps a recursive mutex with an owner and a depth, so that a thread can drop all its levels with
 * ReleaseAll and restore them by passing the answer to Reacquire.
 */
#include "sound/sound_lock.h"

namespace tarn {

void SoundLockType::lock() {
  mutex_.lock();
  if (depth_++ == 0) owner_ = std::this_thread::get_id();
}

void SoundLockType::unlock() {
  if (--depth_ == 0) {
    // Cleared while the mutex is still held; afterwards it could wipe the next holder's id.
    owner_ = std::thread::id();
    if (auto watch = watch_.load(std::memory_order_acquire)) {
      watch(watch_data_.load(std::memory_order_relaxed));
    }
  }
  mutex_.unlock();
}

void SoundLockType::ReleaseWatchSet(void (*watch)(void*), void* data) {
  // The data goes first: a thread that acquires the new watch then sees its data too.
  watch_data_.store(data, std::memory_order_relaxed);
  watch_.store(watch, std::memory_order_release);
}

uint32_t SoundLockType::ReleaseAll() {
  // Only the holder gets past this, so `depth_` can be read without a race. It is copied because
  // unlock lowers it.
  if (owner_ != std::this_thread::get_id()) return 0;
  uint32_t depth = depth_;
  for (uint32_t i = 0; i < depth; ++i) unlock();
  return depth;
}

void SoundLockType::Reacquire(uint32_t depth) {
  for (uint32_t i = 0; i < depth; ++i) lock();
}

// Never destroyed, so that no thread meets a destroyed lock during the process exit.
SoundLockType& SoundLock() {
  static SoundLockType* lock = new SoundLockType;
  return *lock;
}

}  // namespace tarn
