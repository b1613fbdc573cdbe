#pragma once

// Movie files through FFmpeg: the best video stream converted to BGRA frames for the presenter,
// the best audio stream converted to 16-bit stereo at 44100 Hz into a streamed AudioBuffer of
// our mixer (so the mixer's volume and lines apply). A decode thread fills a bounded frame
// queue and the sound ring; the sound's played frames are the clock (the wall clock without
// sound). A decode error ends the movie as its end would.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarn {

// Pictures with a side of 0 or above this are refused.
inline constexpr int32_t kMovieSideMax = 4096;

struct MovieFrame {
  std::vector<uint32_t> pixels;  // B, G, R, A bytes, rows from the top
  int32_t width = 0;
  int32_t height = 0;
  double time = 0;  // seconds from the start of the movie
};

class MovieDecoder {
 public:
  // Opens a host path, or bytes in memory, with the codecs of its best streams. Null when the
  // container cannot be read or neither stream can be decoded.
  static std::unique_ptr<MovieDecoder> Open(const std::string& host_path);
  static std::unique_ptr<MovieDecoder> OpenMemory(std::span<const uint8_t> bytes);
  // Stops and joins the decode thread.
  ~MovieDecoder();
  MovieDecoder(const MovieDecoder&) = delete;
  MovieDecoder& operator=(const MovieDecoder&) = delete;

  // A video stream of an acceptable size.
  bool HasVideo() const;
  int32_t Width() const;
  int32_t Height() const;
  // Seconds between frames (1/30 when the stream does not say).
  double FrameInterval() const;

  // Starts the decode thread and the sound (when the mixer is open) at that volume, in
  // hundredths of a decibel as for sounds (-10000 silence).
  bool Start(int32_t hundredths_db);
  // Seconds of the movie shown so far.
  double ClockGet() const;
  // The latest frame that is due by the clock, earlier ones dropped; false when none is due.
  bool FrameDue(MovieFrame& frame);
  // Seconds until the next queued frame is due, at most one frame interval.
  double WaitForNext() const;
  // Everything decoded, shown and heard (or the decode failed).
  bool Ended() const;
  void VolumeSet(int32_t hundredths_db);
  int32_t VolumeGet() const;
  // Ends the decode thread and the sound.
  void Stop();

  // Without the thread (the fuzz target): reads and decodes until `frames` video frames are
  // queued or the movie ends; answers how many were queued.
  int DecodeFrames(int frames);

  struct State;

 private:
  explicit MovieDecoder(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tarn
