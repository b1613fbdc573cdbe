#include "sound/cd_player.h"
#include "sound/restart_fade.h"

namespace tarn {

// Replaced by the CD player; nothing plays yet.
bool CdPlay(int32_t, int32_t) {
  return true;
}
bool CdStop() {
  return true;
}

// Replaced by the sound manager; the context holds no sounds yet.
void SoundManagerFadeOutAll(ScriptContext&) {}
void SoundManagerDeleteAll(ScriptContext&) {}

}  // namespace tarn
