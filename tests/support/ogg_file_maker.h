#pragma once

// Ogg Vorbis files made at test time with the ffmpeg command.

#include <cstdint>
#include <string>

namespace tarn {

struct OggToneShape {
  double seconds = 1.0;
  uint32_t rate = 44100;
  uint16_t channels = 2;
  double hz = 441.0;
  // Of full scale.
  double amplitude = 0.5;
};

// The bytes of an Ogg Vorbis file of a sine tone; empty (with a test failure) when ffmpeg failed.
std::string OggToneMake(const OggToneShape& tone_shape);

// The Ogg pages of an image whose granule position is 0: the headers without the audio.
std::string OggHeaderPagesOnly(const std::string& image);

}  // namespace tarn
