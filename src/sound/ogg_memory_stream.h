#pragma once

// Ogg Vorbis decoding from memory.

#include <cstdint>
#include <span>
#include <vector>

#include "sound/wave_image.h"

namespace tarn {

// The whole image decoded to 16-bit PCM. False when it is not an Ogg Vorbis image.
bool OggPcmDecode(std::span<const uint8_t> image, WaveFormat* format, std::vector<uint8_t>* pcm);
// The whole image decoded into a RIFF WAVE image. Its size, or -1.
int32_t OggWaveImageDecode(std::span<const uint8_t> image, std::vector<uint8_t>* wave);

}  // namespace tarn
