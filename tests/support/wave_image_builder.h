#pragma once

// RIFF WAVE images for tests, built byte by byte so that sizes can lie.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/byte_builder.h"

namespace tarn {

struct WaveImageShape {
  uint16_t format_tag = 1;
  uint16_t channels = 2;
  uint32_t samples_per_sec = 44100;
  uint16_t bits_per_sample = 16;
  uint32_t fmt_size = 16;  // 18 adds the extra-size word
  // Sizes written into the headers; -1 writes the true size.
  int64_t riff_size = -1;
  int64_t data_size = -1;
};

inline std::string WaveImageBuild(const WaveImageShape& shape, const std::string& pcm) {
  std::string body = "WAVE";
  body += "fmt ";
  AppendU32(body, shape.fmt_size);
  std::string fmt;
  uint32_t block = shape.channels * shape.bits_per_sample / 8;
  AppendU16(fmt, shape.format_tag);
  AppendU16(fmt, shape.channels);
  AppendU32(fmt, shape.samples_per_sec);
  AppendU32(fmt, shape.samples_per_sec * block);
  AppendU16(fmt, block);
  AppendU16(fmt, shape.bits_per_sample);
  fmt.resize(shape.fmt_size, '\0');
  body += fmt;
  if (shape.fmt_size & 1) body.push_back('\0');
  body += "data";
  AppendU32(body, shape.data_size < 0 ? uint32_t(pcm.size()) : uint32_t(shape.data_size));
  body += pcm;
  std::string image = "RIFF";
  AppendU32(image, shape.riff_size < 0 ? uint32_t(body.size()) : uint32_t(shape.riff_size));
  return image + body;
}

// 16-bit frames: every channel of every frame holds `value`.
inline std::string WavePcmConstant(uint32_t frames, uint16_t channels, int16_t value) {
  std::string pcm;
  for (uint32_t i = 0; i < frames * channels; ++i) AppendU16(pcm, uint16_t(value));
  return pcm;
}

// A 16-bit stereo sine tone: left and right equal.
inline std::string WavePcmSine(uint32_t frames, double hz, double amplitude,
                               uint32_t rate = 44100) {
  std::string pcm;
  for (uint32_t i = 0; i < frames; ++i) {
    auto sample = int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate)));
    AppendU16(pcm, uint16_t(sample));
    AppendU16(pcm, uint16_t(sample));
  }
  return pcm;
}

}  // namespace tarn
