#pragma once

// The GameThread: it runs the interpreter, with the restart loop over "start.tns".

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/sync.h"

namespace tarn {

struct ScriptContext;

inline constexpr uint32_t kThreadStopWaitMs = 1000;

class GameThread {
 public:
  GameThread() = default;
  // The thread stop; a thread that has not ended by then is left to the process exit.
  ~GameThread();
  GameThread(const GameThread&) = delete;
  GameThread& operator=(const GameThread&) = delete;

  // Starts GameThreadMain; false when a thread runs already.
  bool Start();
  void StopFlagSet() { stop_flag = 1; }
  // Sets the stop flag and waits up to timeout_ms; false when the thread has not ended, in
  // which case it is left running (no thread can be ended safely from outside).
  bool StopWait(uint32_t timeout_ms);
  bool Running() const { return thread_.joinable(); }

  std::atomic<uint8_t> stop_flag{0};

 private:
  std::thread thread_;
  Event ended_{true, false};
};

GameThread& GameThreadGet();

// The thread's routine: GameThreadRun, then the end is posted to the ApplicationWindow.
uint32_t GameThreadMain(GameThread& thread);
uint32_t GameThreadRun();

// The ScriptContext while the restart loop runs, else nullptr.
ScriptContext* RunningContextGet();

}  // namespace tarn
