/*
 * Opens the bytes as a movie in memory, decodes up to four frames and drains those that are due.
 * It traps when a video's side is outside 1 to kMovieSideMax or a frame's pixel count is not width
 * times height.
 */
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/movie_decoder.h"

// Any bytes through the movie open, decode and conversion path for a few frames.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr int kFrames = 4;
  auto decoder = tarn::MovieDecoder::OpenMemory(std::span(data, size));
  if (!decoder) return 0;
  if (decoder->HasVideo() && (decoder->Width() <= 0 || decoder->Width() > tarn::kMovieSideMax ||
                              decoder->Height() <= 0 || decoder->Height() > tarn::kMovieSideMax)) {
    __builtin_trap();
  }
  decoder->DecodeFrames(kFrames);
  tarn::MovieFrame frame;
  while (decoder->FrameDue(frame)) {
    if (frame.pixels.size() != size_t(frame.width) * size_t(frame.height)) __builtin_trap();
  }
  return 0;
}
