#pragma once

// Requests to the CD player.

#include <cstdint>

namespace tarn {

bool CdPlay(int32_t track, int32_t play_mode);
bool CdStop();

}  // namespace tarn
