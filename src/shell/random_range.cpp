#include "shell/random_range.h"

#include <atomic>
#include <cstdlib>

#include "platform/sync.h"

namespace tarn {

namespace {

// The linear congruential step of the C library the engine was built with, seeded with 1 until
// a seed is set.
std::atomic<uint32_t> random_state = 1;

constexpr uint32_t RandomStep(uint32_t state) {
  return state * 214013u + 2531011u;
}

// Two draws, the first shifted up by 16 bits, give 0 to 0x7FFF7FFF.
constexpr int64_t kPairLimit = 0x7FFF7FFF;

}  // namespace

void RandomSeedSet(uint32_t seed) {
  random_state = seed;
}

void RandomSeedFromClock() {
  const char* fixed = std::getenv("TARN_RANDOM_SEED");
  RandomSeedSet(fixed != nullptr && *fixed != '\0' ? uint32_t(std::strtoul(fixed, nullptr, 0))
                                                   : TickCountGet());
}

int32_t Random15Get() {
  uint32_t state = random_state.load(std::memory_order_relaxed);
  while (!random_state.compare_exchange_weak(state, RandomStep(state), std::memory_order_relaxed)) {
  }
  return int32_t((RandomStep(state) >> 16) & 0x7FFF);
}

int32_t RandomRangeGet(int32_t minimum, int32_t maximum) {
  if (maximum <= minimum) return maximum;
  const int64_t n = int64_t(maximum) - int64_t(minimum) + 1;
  int64_t r;
  if (n <= kPairLimit / 2) {
    // The two-draw form, kept for every range it serves in reasonable time so that a seeded
    // game draws the numbers it always drew. Its rejection bound shrinks as the range grows
    // (none is left from 0x7FFF7FFF on, and the size overflows from 2^31 on), so wider ranges
    // take the draw below.
    do {
      const int64_t high = Random15Get();
      r = high * 65536 + Random15Get();
    } while (r >= kPairLimit - n);
  } else {
    // Three draws give 45 bits, rejected down to a multiple of n.
    constexpr int64_t kTripleSpan = int64_t(1) << 45;
    const int64_t limit = kTripleSpan - kTripleSpan % n;
    do {
      const int64_t high = Random15Get();
      const int64_t middle = Random15Get();
      r = (high << 30) | (middle << 15) | Random15Get();
    } while (r >= limit);
  }
  return int32_t(int64_t(minimum) + r % n);
}

}  // namespace tarn
