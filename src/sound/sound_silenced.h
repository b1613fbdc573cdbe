#pragma once

// The list of silenced sound numbers: a silenced number is never started by the play commands,
// the hover and click sounds of input areas, a load or a session unlock; its slot still exists.

#include <cstdint>

namespace tarn {

// on: added unless listed (into the first hole, else at the end); off: its entry becomes a
// hole (-1). Negative numbers are never listed.
void SoundSilencedSet(int32_t n, bool on);
bool SoundSilenced(int32_t n);

}  // namespace tarn
