#pragma once

// The mixer opened on SDL's disk driver: everything mixed lands in a raw file (16-bit stereo) at
// real-time pace. Tests mark output frames with the mixer's frame count and wait for frames,
// never for wall time. The device writes silence of its own while it starts, so the file is
// lined up with the mixer's count by a one-frame pulse before the first mark.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_mixer.h"
#include "sound/sound_lock.h"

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
    Sync();
    // The engine's order: the sound lock before the mixer's.
    SoundLockGuard sound(SoundLock());
    AudioMixerLock();
    change();
    uint64_t frame = AudioMixerFramesMixed();
    AudioMixerUnlock();
    return frame;
  }

  // Waits until `frames` output frames are in the file and answers the whole output as
  // interleaved samples.
  std::vector<int16_t> Output(uint64_t frames) {
    Sync();
    std::vector<int16_t> samples = FileOutput(frames + offset_);
    samples.erase(samples.begin(), samples.begin() + std::min(samples.size(), offset_ * 2));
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

  // A stopped 16-bit stereo buffer of `size` bytes whose every sample is `level`.
  static std::unique_ptr<AudioBuffer> ConstantBuffer(int16_t level, uint32_t size) {
    auto buffer = AudioBuffer::Create({}, size);
    std::vector<uint8_t> pcm(size);
    for (size_t i = 0; i + 1 < pcm.size(); i += 2) {
      pcm[i] = uint8_t(uint16_t(level) & 0xFF);
      pcm[i + 1] = uint8_t(uint16_t(level) >> 8);
    }
    if (buffer) buffer->Write(0, pcm);
    return buffer;
  }

  // Lines the file up with the mixer's count; the first mark does it when the test did not.
  void Sync() {
    if (synced_) return;
    synced_ = true;
    auto pulse = AudioBuffer::Create({}, 4);
    ASSERT_NE(pulse, nullptr);
    const uint8_t frame[4] = {kPulse & 0xFF, kPulse >> 8, kPulse & 0xFF, kPulse >> 8};
    pulse->Write(0, frame);
    AudioMixerLock();
    pulse->Play(false);
    uint64_t at = AudioMixerFramesMixed();
    AudioMixerUnlock();
    // A second of output at most: the pulse is looked for while nothing else plays.
    for (uint64_t wanted = at + 1; wanted < at + 44100; wanted += 1024) {
      std::vector<int16_t> samples = FileOutput(wanted);
      if (samples.size() < wanted * 2) return;  // the wait failed
      for (uint64_t i = 0; i < samples.size() / 2; ++i) {
        if (samples[i * 2] == kPulse) {
          offset_ = i - at;
          return;
        }
      }
    }
    ADD_FAILURE() << "the pulse never came out";
  }

 private:
  static constexpr int16_t kPulse = 12345;

  std::vector<int16_t> FileOutput(uint64_t frames) {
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

  uint64_t FileFrames() const {
    std::error_code error;
    auto size = std::filesystem::file_size(path_, error);
    return error ? 0 : size / 4;
  }

  static inline int count_ = 0;
  std::filesystem::path path_;
  bool synced_ = false;
  uint64_t offset_ = 0;  // frames the device wrote before the mixer's first
};

}  // namespace tarn
