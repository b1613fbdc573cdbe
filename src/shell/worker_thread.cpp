/*
 * Runs a stored routine on a thread and ends it on request. A start first stops any earlier
 * thread, then Launch makes a new one with its own RunState, whose finished event tells the other
 * calls whether the routine has returned. Stopping only asks: after a time-out the thread is
 * detached, and the object refuses a new start until that routine returns.
 */
#include "shell/worker_thread.h"

#include <cstdio>

namespace tarn {

namespace {
std::atomic<bool> any_abandoned = false;
}  // namespace

WorkerThread::WorkerThread(const char* name) : name_(name) {}

WorkerThread::~WorkerThread() {
  WorkerThreadClose(*this);
}

bool WorkerThread::Launch() {
  auto state = std::make_shared<RunState>();
  try {
    // The thread holds its own copy of the routine and a share of the state, so it can set
    // finished even after run_state_ is gone.
    thread_ = std::thread([this, state, routine = routine_] {
      thread_id_ = std::this_thread::get_id();
      routine(*this);
      state->finished.Set();
    });
  } catch (const std::system_error&) {
    return false;
  }
  run_state_ = std::move(state);
  thread_id_ = thread_.get_id();
  return true;
}

bool WorkerThreadRunning(const WorkerThread& thread) {
  return thread.run_state_ && !thread.run_state_->finished.IsSet();
}

bool WorkerThreadStart(WorkerThread& thread, WorkerThreadRoutine routine) {
  WorkerThreadStopWait(thread, kWorkerThreadStopTimeout);
  // Two routines on one object would share its fields without a lock.
  if (WorkerThreadRunning(thread) || !routine) return false;
  thread.routine_ = std::move(routine);
  // The stop above left the flag set; uncleared, the new routine would end at its first poll.
  thread.stop_flag = false;
  return thread.Launch();
}

bool WorkerThreadRestart(WorkerThread& thread) {
  WorkerThreadStopWait(thread, kWorkerThreadStopTimeout);
  if (WorkerThreadRunning(thread) || !thread.routine_) return false;
  thread.stop_flag = false;
  return thread.Launch();
}

void WorkerThreadStopWait(WorkerThread& thread, uint32_t timeout_ms) {
  thread.stop_flag = true;
  if (thread.wake_event) thread.wake_event->Set();
  if (!thread.thread_.joinable() || thread.IsCurrentThread()) return;
  if (thread.run_state_->finished.Wait(timeout_ms)) {
    thread.thread_.join();
    thread.thread_id_ = std::thread::id();
    return;
  }
  std::fprintf(stderr, "tarn: %s did not end within %u ms; it is left running\n", thread.name_,
               timeout_ms);
  // A std::thread that is destroyed or assigned over while joinable ends the process, so it has to
  // be detached.
  thread.thread_.detach();
  any_abandoned = true;
}

void WorkerThreadClose(WorkerThread& thread) {
  WorkerThreadStopWait(thread, kWorkerThreadStopTimeout);
}

bool WorkerThreadAnyAbandoned() {
  return any_abandoned;
}

}  // namespace tarn
