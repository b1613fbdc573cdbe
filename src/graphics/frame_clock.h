#pragma once

// The frame clock: the thread that makes the picture move. About every 16 ms, or at once when
// a handler asks for a frame, it advances the game window's animation by the elapsed time and
// presents what changed (in Direct3D rendering, every tick). It holds the render lock for the
// whole of each tick. While nothing is dirty or animating and no menu shows, it sleeps until
// the next sprite frame is due or another thread lets go of the render lock (any change).

#include <atomic>
#include <chrono>
#include <cstdint>

#include "graphics/render_lock.h"
#include "platform/sync.h"
#include "shell/worker_thread.h"

namespace tarn {

class Window;

inline constexpr uint32_t kFrameClockInterval = 16;

class FrameClock : public WorkerThread {
 public:
  FrameClock();   // FrameClockInit; the render lock is its lock
  ~FrameClock();  // FrameClockDestroy

  Event tickEvent{false, false};
  Event frameDoneEvent{false, false};
  std::atomic<uint32_t> interval{kFrameClockInterval};
  // Set, under the render lock, while the clock sleeps past its interval.
  std::atomic<bool> idle{false};
  // Told, at the end of each tick, how long the tick held the render lock (for measuring).
  std::atomic<void (*)(std::chrono::nanoseconds held)> tickObserver{nullptr};
};

FrameClock& FrameClockGet();
bool FrameClockStart();
bool FrameClockStop();
// The thread routine.
void FrameClockRun(FrameClock& clock);
// Asks for a tick and waits for it (at most one interval), then passes through the render lock
// so that a running tick has finished.
void FrameWait(FrameClock& clock);

// Presents the dirty rectangle of the window; the caller holds the render lock.
bool WindowUpdate(Window& window);
// WindowUpdate inside the render lock.
bool WindowUpdateLocked(Window& window);

}  // namespace tarn
