#pragma once

// The engine's random numbers: a 15-bit generator of its own (the same sequence on every
// platform for one seed), shared by all threads.

#include <cstdint>

namespace tarn {

void RandomSeedSet(uint32_t seed);
// Seeds with the millisecond clock, so that every run draws other numbers; the environment
// variable TARN_RANDOM_SEED, when set, gives the seed instead (to replay a run).
void RandomSeedFromClock();
// 0 to 32767.
int32_t Random15Get();

// A uniform integer from minimum to maximum inclusive; maximum when maximum <= minimum.
int32_t RandomRangeGet(int32_t minimum, int32_t maximum);

}  // namespace tarn
