/*
 * Reads time and sleeps through the platform, and hands out either that default clock or one
 * installed in its place.
 */
#include "transitions/transition_clock.h"

#include <atomic>

#include "platform/sync.h"

namespace tarn {

namespace {

TransitionClock system_clock;
std::atomic<TransitionClock*> installed{nullptr};

}  // namespace

uint32_t TransitionClock::Now() {
  return TickCountGet();
}

void TransitionClock::Sleep(uint32_t milliseconds) {
  // Qualified, because a plain Sleep here would find this method and call itself without end.
  tarn::Sleep(milliseconds);
}

void TransitionClock::Yield() {
  tarn::Sleep(0);
}

TransitionClock& TransitionClockGet() {
  TransitionClock* clock = installed.load();
  return clock != nullptr ? *clock : system_clock;
}

void TransitionClockSet(TransitionClock* clock) {
  installed = clock;
}

}  // namespace tarn
