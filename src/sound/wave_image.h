#pragma once

// RIFF WAVE images with PCM: the format and the sample data.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/audio_mixer.h"

namespace tarn {

inline constexpr uint16_t kWaveFormatPcm = 1;

struct WaveFormat {
  uint16_t format_tag = kWaveFormatPcm;
  uint16_t channels = 0;
  uint32_t samples_per_sec = 0;
  uint32_t avg_bytes_per_sec = 0;
  uint16_t block_align = 0;
  uint16_t bits_per_sample = 0;
  uint16_t extra_size = 0;

  AudioFormat ToAudioFormat() const { return {channels, samples_per_sec, bits_per_sample}; }
};

// Reads the "fmt " and "data" chunks of a "RIFF"/"WAVE" image. Only PCM of 1 or 2 channels and 8
// or 16 bits that the mixer can play is accepted; block align and byte rate are worked out from
// those rather than taken from the file, and the samples are cut to whole frames. A data chunk
// that claims more than the image holds gives what is there. False (outputs untouched) for
// anything else.
bool WaveImageParse(std::span<const uint8_t> image, WaveFormat* format, std::vector<uint8_t>* pcm);

}  // namespace tarn
