// Window timers on SDL's timer thread; the callback only posts, so the window's procedure runs
// on the UI thread as with the system's timers.

#include <SDL.h>

#include <map>
#include <mutex>
#include <utility>

#include "platform/win_constants.h"
#include "platform/window_system.h"

namespace tarn {

namespace {

struct TimerKey {
  WindowHandle window;
  uintptr_t id;
  bool operator<(const TimerKey& other) const {
    return std::pair(uintptr_t(window), id) < std::pair(uintptr_t(other.window), other.id);
  }
};

struct Timers {
  std::mutex mutex;
  std::map<TimerKey, SDL_TimerID> running;
  // Heap copies the callbacks read; never freed while a callback may run.
  std::map<TimerKey, TimerKey*> keys;
};

Timers& TimersGet() {
  static Timers* timers = new Timers;
  return *timers;
}

uint32_t TimerFire(uint32_t interval, void* param) {
  const TimerKey& key = *static_cast<const TimerKey*>(param);
  MessagePost(key.window, WM_TIMER, key.id, 0);
  return interval;
}

}  // namespace

bool WindowTimerSet(WindowHandle window, uintptr_t id, uint32_t ms) {
  if (!WindowExists(window)) return false;
  if (!SDL_WasInit(SDL_INIT_TIMER) && SDL_InitSubSystem(SDL_INIT_TIMER) != 0) return false;
  Timers& timers = TimersGet();
  std::lock_guard lock(timers.mutex);
  const TimerKey key{window, id};
  auto running = timers.running.find(key);
  if (running != timers.running.end()) {
    SDL_RemoveTimer(running->second);
    timers.running.erase(running);
  }
  TimerKey*& stored = timers.keys[key];
  if (stored == nullptr) stored = new TimerKey(key);
  const SDL_TimerID timer = SDL_AddTimer(ms > 0 ? ms : 1, TimerFire, stored);
  if (timer == 0) return false;
  timers.running[key] = timer;
  return true;
}

bool WindowTimerKill(WindowHandle window, uintptr_t id) {
  Timers& timers = TimersGet();
  std::lock_guard lock(timers.mutex);
  auto running = timers.running.find({window, id});
  if (running == timers.running.end()) return false;
  SDL_RemoveTimer(running->second);
  timers.running.erase(running);
  return true;
}

}  // namespace tarn
