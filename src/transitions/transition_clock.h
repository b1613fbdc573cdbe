#pragma once

// The time source of transitions and shakes. Every routine reads time and sleeps only through
// it, so that tests can step time and look at each frame.

#include <cstdint>

namespace tarn {

class TransitionClock {
 public:
  virtual ~TransitionClock() = default;
  // Milliseconds; wraps like the 32-bit system counter.
  virtual uint32_t Now();
  virtual void Sleep(uint32_t milliseconds);
  // Gives the processor away once (a sleep of 0).
  virtual void Yield();
};

// The installed clock (the system clock unless a test installed another).
TransitionClock& TransitionClockGet();
// Null puts the system clock back. The clock must outlive its use.
void TransitionClockSet(TransitionClock* clock);

}  // namespace tarn
