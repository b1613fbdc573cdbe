#pragma once

// The held-key table, kept by the UI loop from key and mouse-button events. It answers "is this
// key down now" for every thread (SDL's own key state does not see events pushed by tests).

#include <cstdint>

namespace tarn {

void KeyStateSet(uint32_t virtual_key, bool down);
bool KeyStateIsDown(uint32_t virtual_key);
// Focus lost: nothing is held any more.
void KeyStateClear();

}  // namespace tarn
