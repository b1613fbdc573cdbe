#include "sound/sound_timer_thread.h"

#include <algorithm>
#include <thread>

#include "sound/sound_lock.h"
#include "sound/sound_manager.h"

namespace tarn {

SoundTimerThread::SoundTimerThread() : WorkerThread("SoundTimerThread") {
  wake_event = &period_event_;
  SoundLock().ReleaseWatchSet(SoundLockReleased, this);
  WorkerThreadStart(*this, [this](WorkerThread&) { Run(); });
}

void SoundTimerThread::SoundLockReleased(void* data) {
  auto& thread = *static_cast<SoundTimerThread*>(data);
  if (thread.idle_ && !thread.IsCurrentThread() && thread.idle_.exchange(false)) {
    thread.period_event_.Set();
  }
}

SoundTimerThread::~SoundTimerThread() {
  WorkerThreadClose(*this);
}

void SoundTimerThread::SlotAdd(SoundManager* manager, uint32_t enabled) {
  for (Slot& slot : slots_) {
    if (slot.manager == manager) return;
  }
  for (Slot& slot : slots_) {
    if (slot.manager == nullptr) {
      slot.manager = manager;
      slot.enabled = enabled;
      idle_ = false;
      period_event_.Set();
      return;
    }
  }
}

// Under the sound lock, which the thread holds while it ticks: once this returns, the manager
// is not in a tick and will not be ticked again.
void SoundTimerThread::SlotRemove(SoundManager* manager) {
  SoundLockGuard guard(SoundLock());
  for (Slot& slot : slots_) {
    if (slot.manager == manager) {
      slot.enabled = 0;
      slot.manager = nullptr;
    }
  }
}

void SoundTimerThread::StopWait() {
  WorkerThreadStopWait(*this, kWorkerThreadStopTimeout);
}

void SoundTimerThread::Run() {
  uint32_t t0 = TickCountGet();
  bool slept = false;
  while (!stop_flag) {
    uint32_t now = TickCountGet();
    if (slept) {
      period_event_.Wait(kInfinite);
    } else if (now - t0 < period_) {
      period_event_.Wait(period_ - (now - t0));
    } else {
      std::this_thread::yield();
    }
    uint32_t t1 = TickCountGet();
    SoundLockGuard guard(SoundLock());
    idle_ = false;
    // A fade that started during the sleep runs from its start.
    const uint32_t elapsed = slept ? std::min(t1 - t0, period_) : t1 - t0;
    bool needed = false;
    for (Slot& slot : slots_) {
      SoundManager* manager = slot.manager;
      if (manager && slot.enabled == 1) {
        manager->Tick(elapsed);
        needed |= manager->TickNeeded();
      }
    }
    t0 = t1;
    slept = !needed;
    if (slept) idle_ = true;
  }
}

// Never destroyed: managers that live until the process exit may still unregister. The thread
// itself is stopped by SoundSystemStop.
SoundTimerThread& SoundTimerThreadGet() {
  static SoundTimerThread* thread = new SoundTimerThread;
  return *thread;
}

bool SoundTimerRegister(SoundManager* manager, uint32_t enabled) {
  SoundTimerThreadGet().SlotAdd(manager, enabled);
  return true;
}

bool SoundTimerUnregister(SoundManager* manager) {
  SoundTimerThreadGet().SlotRemove(manager);
  return true;
}

}  // namespace tarn
