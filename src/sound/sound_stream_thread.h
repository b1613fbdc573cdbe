#pragma once

// The thread that refills the playing streams: it wakes every 100 ms while there is one, and at
// once when a stream is registered or removed, and lets every registered stream write the half of
// its buffer that the play cursor has left. Its lock (the stream lock) guards the table; the sound
// lock is always taken before it, and nothing that holds it waits for the sound lock, so a stream
// that plays out is ended here, without its Stop.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/sync.h"
#include "shell/worker_thread.h"

namespace tarn {

class DirectSoundObject;

inline constexpr uint32_t kSoundStreamWakeMs = 100;

class SoundStreamThread : public WorkerThread {
 public:
  SoundStreamThread();
  ~SoundStreamThread();

  // Nothing is kept for a null stream; the thread is woken either way.
  void Register(DirectSoundObject* stream);
  // Removes every entry of the stream.
  void Unregister(DirectSoundObject* stream);
  size_t StreamCount();

 private:
  friend bool SoundStreamThreadStart();
  void Proc();
  // One pass over the table, under the stream lock.
  void RefillAll();

  Event wake_event_{true, false};
  // No fixed limit: a table of a fixed size would overrun on one stream too many.
  std::vector<DirectSoundObject*> streams_;
};

// The process-wide object; it lives until the process ends.
SoundStreamThread& SoundStreamThreadGet();
bool SoundStreamThreadStart();
void SoundStreamThreadStop();

}  // namespace tarn
