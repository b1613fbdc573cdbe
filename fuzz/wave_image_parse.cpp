#include <cstddef>
#include <cstdint>

#include "sound/wave_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarn::WaveFormat format;
  std::vector<uint8_t> pcm;
  if (tarn::WaveImageParse({data, size}, &format, &pcm)) {
    // Whole frames of a format the mixer can play, never more than the image holds.
    if (pcm.size() % format.block_align != 0 || pcm.size() > size) __builtin_trap();
    if (!format.ToAudioFormat().IsPlayable()) __builtin_trap();
  }
  return 0;
}
