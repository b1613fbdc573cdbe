#pragma once

// The GameThread: it runs the interpreter, with the restart loop over "start.tns".

#include <cstdint>

#include "shell/worker_thread.h"

namespace tarn {

struct ScriptContext;

class GameThread : public WorkerThread {
 public:
  GameThread() : WorkerThread("game thread") {}
  ~GameThread() { WorkerThreadClose(*this); }
};

GameThread& GameThreadGet();

// Starts the thread with GameThreadMain.
bool GameThreadStart(GameThread& thread);
// The thread's routine: GameThreadRun, then the end is posted to the ApplicationWindow.
uint32_t GameThreadMain(GameThread& thread);
uint32_t GameThreadRun();

// The ScriptContext while the restart loop runs, else nullptr.
ScriptContext* RunningContextGet();

}  // namespace tarn
