#include "sound/sound_stream_thread.h"

#include <algorithm>

#include "sound/direct_sound_object.h"

namespace tarn {

SoundStreamThread::SoundStreamThread() : WorkerThread("SoundStreamThread") {
  wake_event = &wake_event_;
}

SoundStreamThread::~SoundStreamThread() {
  WorkerThreadClose(*this);
}

void SoundStreamThread::Register(DirectSoundObject* stream) {
  if (stream) {
    RecursiveLockGuard guard(lock);
    streams_.push_back(stream);
  }
  wake_event_.Set();
}

void SoundStreamThread::Unregister(DirectSoundObject* stream) {
  if (stream) {
    RecursiveLockGuard guard(lock);
    std::erase(streams_, stream);
  }
  wake_event_.Set();
}

size_t SoundStreamThread::StreamCount() {
  RecursiveLockGuard guard(lock);
  return streams_.size();
}

void SoundStreamThread::Proc() {
  while (!stop_flag) {
    // With no stream there is nothing to refill until one registers, which wakes the thread.
    wake_event_.Wait(StreamCount() == 0 ? kInfinite : kSoundStreamWakeMs);
    wake_event_.Reset();
    RefillAll();
  }
}

void SoundStreamThread::RefillAll() {
  RecursiveLockGuard guard(lock);
  for (DirectSoundObject* stream : streams_) stream->StreamRefill();
  // Streams that played out leave only after the pass, which still walks the table.
  std::erase_if(streams_, [](DirectSoundObject* stream) { return stream->stream_ended != 0; });
}

SoundStreamThread& SoundStreamThreadGet() {
  // Never destroyed: a stream thread left running at exit must not find its object gone.
  static SoundStreamThread* thread = new SoundStreamThread;
  return *thread;
}

bool SoundStreamThreadStart() {
  SoundStreamThread& thread = SoundStreamThreadGet();
  return WorkerThreadStart(thread, [&thread](WorkerThread&) { thread.Proc(); });
}

void SoundStreamThreadStop() {
  WorkerThreadStopWait(SoundStreamThreadGet(), kWorkerThreadStopTimeout);
}

}  // namespace tarn
