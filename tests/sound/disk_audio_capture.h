#pragma once

// The mixer opened on SDL's disk driver: everything mixed lands in a raw file (16-bit stereo) at
// real-time pace. Tests mark output frames with the mixer's frame count and wait for frames,
// never for wall time.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_mixer.h"

namespace tarn {

class DiskAudioCapture {
 public:
  // Opens the mixer itself, or only sets the driver up for SoundSystemStart when open is false.
  explicit DiskAudioCapture(bool open = true) {
    path_ = std::filesystem::temp_directory_path() /
            ("tarn-disk-audio-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
    if (open) {
      EXPECT_TRUE(AudioMixerOpen("disk"));
    }
  }
  ~DiskAudioCapture() {
    AudioMixerClose();
    std::filesystem::remove(path_);
  }

  // Runs `change` between two output frames and answers the first frame that it affects.
  template <typename F>
  uint64_t At(F&& change) {
    AudioMixerLock();
    change();
    uint64_t frame = AudioMixerFramesMixed();
    AudioMixerUnlock();
    return frame;
  }

  // Waits until `frames` output frames are in the file and answers the whole output as
  // interleaved samples.
  std::vector<int16_t> Output(uint64_t frames) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (FileFrames() < frames) {
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the disk driver wrote " << FileFrames() << " of " << frames << " frames";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::ifstream file(path_, std::ios::binary);
    std::vector<int16_t> samples(FileFrames() * 2);
    file.read(reinterpret_cast<char*>(samples.data()), std::streamsize(samples.size() * 2));
    return samples;
  }

  // The largest magnitude of either channel over output frames [from, to).
  static int Peak(const std::vector<int16_t>& output, uint64_t from, uint64_t to) {
    int peak = 0;
    for (uint64_t i = from * 2; i < to * 2 && i < output.size(); ++i) {
      peak = std::max(peak, std::abs(int(output[i])));
    }
    return peak;
  }

 private:
  uint64_t FileFrames() const {
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    return error ? 0 : size / 4;
  }

  static inline int count_ = 0;
  std::filesystem::path path_;
};

}  // namespace tarn
