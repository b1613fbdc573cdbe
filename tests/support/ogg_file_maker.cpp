/*
 * Makes a tone by running ffmpeg into a temporary file and reading that back, and cuts an Ogg
 * image down to its pages with a zero granule position. The two functions share no state, so the
 * second takes bytes from the first or from elsewhere.
 */
#include "support/ogg_file_maker.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tarn {

std::string OggToneMake(const OggToneShape& tone_shape) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarn-ogg-XXXXXX").string();
  int fd = mkstemp(pattern.data());
  if (fd < 0) {
    ADD_FAILURE() << "mkstemp failed";
    return {};
  }
  // Only the unique name is needed; ffmpeg opens the file itself, and -y lets it overwrite.
  close(fd);
  char tone[128];
  std::snprintf(tone, sizeof tone, "%.6f*sin(2*PI*%.6f*t)", tone_shape.amplitude, tone_shape.hz);
  // One expression per channel: an upmix would lower the level.
  std::string source = "aevalsrc=" + std::string(tone);
  for (uint16_t i = 1; i < tone_shape.channels; ++i) source += "|" + std::string(tone);
  char options[64];
  std::snprintf(options, sizeof options, ":s=%u:d=%.6f", tone_shape.rate, tone_shape.seconds);
  std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i '" + source +
                        options + "' -c:a libvorbis -f ogg '" + pattern + "'";
  int status = std::system(command.c_str());
  std::ifstream in(pattern, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Removed before the check, so a failed run leaves no file either.
  std::filesystem::remove(pattern);
  if (status != 0 || bytes.str().empty()) {
    ADD_FAILURE() << "ffmpeg failed: " << command;
    return {};
  }
  return bytes.str();
}

std::string OggHeaderPagesOnly(const std::string& image) {
  constexpr size_t kPageHeaderSize = 27;
  std::string out;
  size_t at = 0;
  while (at + kPageHeaderSize <= image.size() && image.compare(at, 4, "OggS") == 0) {
    size_t segments = uint8_t(image[at + 26]);
    if (at + kPageHeaderSize + segments > image.size()) break;
    size_t body = 0;
    // The segment table's bytes add up to the body: entries 255 and 45 give 300, so the page is 27
    // + 2 + 300 = 329 bytes.
    for (size_t i = 0; i < segments; ++i) body += uint8_t(image[at + kPageHeaderSize + i]);
    size_t page = kPageHeaderSize + segments + body;
    bool granule_zero = true;
    for (size_t i = 6; i < 14; ++i) granule_zero = granule_zero && image[at + i] == '\0';
    if (granule_zero) out += image.substr(at, page);
    at += page;
  }
  return out;
}

}  // namespace tarn
