/*
 * Keeps one atomic flag per virtual key, needing no lock; codes from 256 up are dropped when set
 * and read as not held.
 */
#include "platform/key_state.h"

#include <array>
#include <atomic>

namespace tarn {

namespace {
std::array<std::atomic<bool>, 256> held_keys{};
}

void KeyStateSet(uint32_t virtual_key, bool down) {
  if (virtual_key < held_keys.size()) held_keys[virtual_key].store(down);
}

bool KeyStateIsDown(uint32_t virtual_key) {
  return virtual_key < held_keys.size() && held_keys[virtual_key].load();
}

void KeyStateClear() {
  for (auto& key : held_keys) key.store(false);
}

}  // namespace tarn
