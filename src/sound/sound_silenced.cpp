/*
 * Keeps the silenced numbers as an unordered vector in the system environment, searched from the
 * front on each call. Entries are never erased or moved here, so the list grows only when no hole
 * is left.
 */
#include "sound/sound_silenced.h"

#include <algorithm>

#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kHole = -1;

}  // namespace

void SoundSilencedSet(int32_t n, bool on) {
  // A hole is -1: a negative number would be taken for one.
  if (n < 0) return;
  std::vector<int32_t>& list = SystemEnvironmentGet().silenced_sounds;
  const auto listed = std::find(list.begin(), list.end(), n);
  if (!on) {
    if (listed != list.end()) *listed = kHole;
    return;
  }
  if (listed != list.end()) return;
  // With 5, -1, 7 stored, adding 9 gives 5, 9, 7.
  const auto hole = std::find_if(list.begin(), list.end(), [](int32_t v) { return v < 0; });
  if (hole != list.end()) {
    *hole = n;
  } else {
    list.push_back(n);
  }
}

bool SoundSilenced(int32_t n) {
  if (n < 0) return false;
  const std::vector<int32_t>& list = SystemEnvironmentGet().silenced_sounds;
  return std::find(list.begin(), list.end(), n) != list.end();
}

}  // namespace tarn
