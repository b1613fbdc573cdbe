#pragma once

// The thread that ticks the sound managers every 10 ms: fades, their end actions and the voice
// restrain.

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

  // Nothing sets it: waiting on it is a timed sleep.
  Event period_event_{false, false};
  uint32_t period_ = kSoundTimerPeriodMs;
  std::array<Slot, kSoundTimerSlotCount> slots_;
};

SoundTimerThread& SoundTimerThreadGet();
bool SoundTimerRegister(SoundManager* manager, uint32_t enabled);
bool SoundTimerUnregister(SoundManager* manager);

}  // namespace tarn
