#pragma once

// The thread that ticks the sound managers every 10 ms: fades, their end actions and the voice
// restrain. While none has anything to tick it sleeps until another thread lets go of the sound
// lock or a manager is added.

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/sync.h"
#include "shell/worker_thread.h"

namespace tarn {

class SoundManager;

inline constexpr uint32_t kSoundTimerPeriodMs = 10;
inline constexpr size_t kSoundTimerSlotCount = 10;

class SoundTimerThread : public WorkerThread {
 public:
  // Starts the thread at once.
  SoundTimerThread();
  ~SoundTimerThread();
  SoundTimerThread(const SoundTimerThread&) = delete;
  SoundTimerThread& operator=(const SoundTimerThread&) = delete;

  // Nothing when the manager holds a slot already or all slots are taken.
  void SlotAdd(SoundManager* manager, uint32_t enabled);
  void SlotRemove(SoundManager* manager);
  // Sets the stop flag and waits up to 1000 ms for the thread.
  void StopWait();

  struct Slot {
    std::atomic<SoundManager*> manager{nullptr};
    std::atomic<uint32_t> enabled{0};
  };

 private:
  void Run();
  static void SoundLockReleased(void* data);

  // Set to end the idle sleep (and by a stop).
  Event period_event_{false, false};
  // Set, under the sound lock, while the thread sleeps with nothing to tick.
  std::atomic<bool> idle_{false};
  uint32_t period_ = kSoundTimerPeriodMs;
  std::array<Slot, kSoundTimerSlotCount> slots_;
};

SoundTimerThread& SoundTimerThreadGet();
bool SoundTimerRegister(SoundManager* manager, uint32_t enabled);
bool SoundTimerUnregister(SoundManager* manager);

}  // namespace tarn
