#include "sound/cd_player.h"
#include "sound/ogg_memory_stream.h"
#include "sound/sound_stream_thread.h"

namespace tarn {

// Replaced by the CD player; nothing plays yet.
bool CdPlay(int32_t, int32_t) {
  return true;
}
bool CdStop() {
  return true;
}

// Streaming and Ogg Vorbis come later: until then an Ogg file gives no sound.
bool OggPcmDecode(std::span<const uint8_t>, WaveFormat*, std::vector<uint8_t>*) {
  return false;
}

int32_t OggWaveImageDecode(std::span<const uint8_t>, std::vector<uint8_t>*) {
  return -1;
}

bool SoundStreamThreadStart() {
  return true;
}

void SoundStreamThreadStop() {}

}  // namespace tarn
