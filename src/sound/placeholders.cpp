#include "sound/cd_player.h"

namespace tarn {

// Replaced by the CD player; nothing plays yet.
bool CdPlay(int32_t, int32_t) {
  return true;
}
bool CdStop() {
  return true;
}

}  // namespace tarn
