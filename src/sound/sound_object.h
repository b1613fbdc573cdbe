#pragma once

// One numbered sound. The class of the object is the sound mode's: PlaySoundObject (no device),
// DirectSoundObject (the mixer) or DirectMusicObject (the MIDI synthesiser).

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarn {

class SoundManager;

// StatusGet answers.
inline constexpr uint32_t kSoundStatusStopped = 0;
inline constexpr uint32_t kSoundStatusPlaying = 1;
inline constexpr uint32_t kSoundStatusLooping = 4;

inline constexpr int32_t kSoundVolumeMax = 1000;
// The fade of SuspendToFade.
inline constexpr uint32_t kSoundSuspendFadeMs = 1000;

// What a fade does when it ends.
enum class SoundFadeEnd { None, Stop, Delete };

class SoundObject {
 public:
  SoundObject() = default;
  virtual ~SoundObject() = default;
  SoundObject(const SoundObject&) = delete;
  SoundObject& operator=(const SoundObject&) = delete;

  virtual void Unload() = 0;
  virtual bool Load(std::string_view name) = 0;
  // Keeps the name only; the first Play loads it.
  virtual void NameSet(std::string_view name);
  virtual bool Play(bool loop) = 0;
  virtual bool PlayOnce() { return Play(false); }
  virtual bool Stop() = 0;
  virtual bool StopToFade(int32_t ms) = 0;
  virtual bool SuspendToFade() = 0;
  virtual bool Pause() = 0;
  virtual uint32_t StatusGet() = 0;
  virtual bool VolumeSet(int32_t volume) = 0;
  virtual bool StreamRefill() { return false; }
  virtual bool LoadStream(std::string_view, int32_t) { return false; }

  // Starts a fade that the SoundTimerThread carries out, under the sound lock. A fade of 0 ms or
  // less, or one that has nowhere to go, takes its end state at once.
  void FadeStart(int32_t target, int32_t ms, SoundFadeEnd end);
  // The end of a fade: the target volume, then the end actions. A delete fade leaves its flag set
  // after the Stop, so that the next purge deletes the sound.
  void FadeFinish();

  int32_t id = 0;
  // CP932; one file name or several separated by TAB.
  std::string name;
  // Written by the stream thread at a stream's end, read by the timer and game threads.
  std::atomic<uint8_t> playing = 0;
  uint8_t loop = 0;
  std::vector<uint8_t> data;
  std::vector<uint8_t> file_image;
  int32_t volume = kSoundVolumeMax;
  SoundManager* manager = nullptr;
  uint8_t stream_flag = 0;
  double fade_step = 0.0;
  int32_t fade_target = 0;
  uint8_t stop_after_fade = 0;
  uint8_t delete_after_fade = 0;
  uint8_t delete_when_ended = 0;
  uint8_t replay_pending = 0;
  int32_t loop_start_index = 0;
  int32_t saved_volume = 0;
  // Where a running fade stands; the volume is its integer part, so that slow fades move.
  double fade_position = 0.0;

 protected:
  // Clears the fade and every flag of the base (Unload of every class).
  void BaseClear();
};

// The names of a TAB-separated list, double-byte characters stepped over whole.
std::vector<std::string_view> SoundNameListSplit(std::string_view names);

// Reads a sound file: the archives first, then the game folder. Empty when found nowhere.
std::vector<uint8_t> SoundFileRead(std::string_view name);

bool SoundImageIsWave(std::span<const uint8_t> image);
bool SoundImageIsOgg(std::span<const uint8_t> image);

}  // namespace tarn
