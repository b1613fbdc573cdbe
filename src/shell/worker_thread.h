#pragma once

// The base of every thread object of the engine, and the one rule by which all of them stop:
// set the stop flag (and the wake event, for threads that sleep on one), then wait up to the
// time-out for the thread to end. A thread cannot be killed safely here, so one that has not
// ended by then is reported on stderr, detached and counted as abandoned; shut-down then ends
// the process with _exit once the files are written (WorkerThreadAnyAbandoned).

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sync.h"

namespace tarn {

class WorkerThread;
using WorkerThreadRoutine = std::function<void(WorkerThread& thread)>;

inline constexpr uint32_t kWorkerThreadStopTimeout = 1000;

class WorkerThread {
 public:
  // WorkerThreadInit: no thread, stop flag clear. `name` is for the abandonment report.
  explicit WorkerThread(const char* name = "worker thread");
  // WorkerThreadClose. Derived objects whose routine uses their own fields close in their own
  // destructor, before those fields go.
  ~WorkerThread();
  WorkerThread(const WorkerThread&) = delete;
  WorkerThread& operator=(const WorkerThread&) = delete;

  // The object's own lock, for derived objects (the frame clock's render lock is this one).
  RecursiveLock lock;
  // 1 asks the routine to end; every routine polls it.
  std::atomic<bool> stop_flag = false;
  // Threads that sleep on an event name it here, so that a stop wakes them.
  Event* wake_event = nullptr;

  // The routine runs on this thread (the id is the default one while none runs).
  std::thread::id thread_id() const { return thread_id_; }
  bool IsCurrentThread() const { return thread_id_ == std::this_thread::get_id(); }

 private:
  friend bool WorkerThreadStart(WorkerThread&, WorkerThreadRoutine);
  friend bool WorkerThreadRestart(WorkerThread&);
  friend void WorkerThreadStopWait(WorkerThread&, uint32_t);
  friend void WorkerThreadClose(WorkerThread&);
  friend bool WorkerThreadRunning(const WorkerThread&);

  // Outlives the object when the thread is abandoned, so the thread never writes freed memory.
  struct RunState {
    Event finished{true, false};
  };

  bool Launch();

  const char* name_;
  WorkerThreadRoutine routine_;
  std::thread thread_;
  std::atomic<std::thread::id> thread_id_;
  std::shared_ptr<RunState> run_state_;
};

// Stores the routine, clears the stop flag and starts the thread. A thread of this object that
// still runs is stopped first; false when it would not end or no thread could be made.
bool WorkerThreadStart(WorkerThread& thread, WorkerThreadRoutine routine);
// Starts the stored routine again, after the same stop of a thread that still runs.
bool WorkerThreadRestart(WorkerThread& thread);
// The stop rule with this time-out. Returns at once when no thread was started, and after only
// setting the flag when called by the thread itself.
void WorkerThreadStopWait(WorkerThread& thread, uint32_t timeout_ms);
// The stop rule with 1000 ms.
void WorkerThreadClose(WorkerThread& thread);
// True while the routine of the last start has not returned (also for an abandoned thread).
bool WorkerThreadRunning(const WorkerThread& thread);

// True when any thread of the process was abandoned: its locks and the heap may be in any state.
bool WorkerThreadAnyAbandoned();

}  // namespace tarn
