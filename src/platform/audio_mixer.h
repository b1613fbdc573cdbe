#pragma once

// Our stand-in for DirectSound: one SDL audio device (44100 Hz, signed 16-bit, stereo) and buffer
// objects that behave as the engine expects DirectSound buffers to: PCM data with play and write
// cursors, a playing/looping status, volume in hundredths of a decibel and a frequency that sets
// the resampling step. Every playing buffer is mixed into the device with saturation.

#include <cstdint>
#include <memory>
#include <span>

namespace tarn {

inline constexpr uint32_t kAudioMixRate = 44100;
inline constexpr uint32_t kAudioMixChannels = 2;
// Volume range of a buffer, as DirectSound takes it: 0 is full, -10000 silence.
inline constexpr int32_t kAudioVolumeMax = 0;
inline constexpr int32_t kAudioVolumeMin = -10000;
// Resampling range of a buffer, as DirectSound allows it.
inline constexpr uint32_t kAudioFrequencyMin = 100;
inline constexpr uint32_t kAudioFrequencyMax = 200000;
// Status bits (DSBSTATUS_PLAYING, DSBSTATUS_LOOPING).
inline constexpr uint32_t kAudioStatusPlaying = 0x1;
inline constexpr uint32_t kAudioStatusLooping = 0x4;

// PCM layout of a buffer: 1 or 2 channels of unsigned 8-bit or signed 16-bit little-endian samples.
struct AudioFormat {
  uint16_t channels = 2;
  uint32_t samples_per_sec = kAudioMixRate;
  uint16_t bits_per_sample = 16;

  uint32_t BlockAlign() const { return uint32_t(channels) * (bits_per_sample / 8); }
  bool IsPlayable() const;
};

// Opens the device on the named SDL driver ("disk", "dummy", ...; null: SDL_AUDIODRIVER or SDL's
// choice). True when it runs; a second open while open answers true.
bool AudioMixerOpen(const char* driver = nullptr);
void AudioMixerClose();
bool AudioMixerIsOpen();
// Output frames the device has taken from the mixer since it was opened. Changes made under the
// mixer's lock fall exactly between two frames, so tests can find them in the output.
uint64_t AudioMixerFramesMixed();

// Gain of a volume in hundredths of a decibel: 10^(volume / 2000); kAudioVolumeMin is silence.
double AudioVolumeGain(int32_t hundredths_db);

class AudioBuffer {
 public:
  // A silent, stopped buffer of `size` bytes (cut to whole frames); null when the mixer is not
  // open, the format cannot be played or the size holds no frame.
  static std::unique_ptr<AudioBuffer> Create(const AudioFormat& format, uint32_t size);
  ~AudioBuffer();
  AudioBuffer(const AudioBuffer&) = delete;
  AudioBuffer& operator=(const AudioBuffer&) = delete;

  uint32_t Size() const;
  const AudioFormat& Format() const;

  // Copies data in at a byte offset; a range that runs past the end goes on at the start, as a
  // locked DirectSound range does. False when offset or size do not fit in the buffer.
  bool Write(uint32_t offset, std::span<const uint8_t> data);
  // Starts from the current play position.
  void Play(bool loop);
  // Stops without rewinding.
  void Stop();
  uint32_t StatusGet() const;
  void VolumeSet(int32_t hundredths_db);  // clamped to kAudioVolumeMin..kAudioVolumeMax
  int32_t VolumeGet() const;
  void FrequencySet(uint32_t samples_per_sec);  // 0: the format's own rate
  uint32_t FrequencyGet() const;
  // Byte positions. The mixer reads ahead of the device, so anything from the play cursor on may
  // still be rewritten: the write cursor is the play cursor.
  void PositionGet(uint32_t* play, uint32_t* write) const;
  void PositionSet(uint32_t play);
  // Frames taken from the buffer since it was made (a stream's clock).
  uint64_t PlayedFramesGet() const;
  // The buffer plays no further than this count of played frames: silence meanwhile, the count
  // waits. A stream's writer keeps it at what it has written, so a late writer is heard as a
  // gap, never as old data. UINT64_MAX (the start): no limit.
  void PlayLimitSet(uint64_t played_frames);

  struct Voice;

 private:
  explicit AudioBuffer(std::unique_ptr<Voice> voice);
  std::unique_ptr<Voice> voice_;
};

// A source that renders itself into the mix (the MIDI synthesiser). Render is called on the
// device's thread under the mixer's lock and adds `frames` stereo frames into `mix`.
class AudioSource {
 public:
  virtual ~AudioSource() = default;
  virtual void Render(int32_t* mix, uint32_t frames) = 0;
};
void AudioMixerSourceAdd(AudioSource* source);
void AudioMixerSourceRemove(AudioSource* source);
// The mixer's lock, for sources that change their own state while the device may render them.
void AudioMixerLock();
void AudioMixerUnlock();

// The two mixer lines the volume dialog sets: wave output (every AudioBuffer, the PlaySound
// voice among them) and CD audio (nothing plays on it here). MIDI sources are on neither.
enum class AudioMixerLine { Wave, CompactDisc };
inline constexpr uint32_t kAudioMixerLineMax = 65535;
// value / kAudioMixerLineMax is the line's gain; both lines start at the maximum.
uint32_t AudioMixerLineGet(AudioMixerLine line);
void AudioMixerLineSet(AudioMixerLine line, uint32_t value);  // clamped to the maximum
// Called after every change of either line, on the thread that made it; null: none. Setting
// it waits for a call under way, so the old listener's data may be freed once this returns.
using AudioMixerLineListener = void (*)(void* user, AudioMixerLine line);
void AudioMixerLineListenerSet(AudioMixerLineListener listener, void* user);

// The PlaySound service: one voice that plays PCM once or in a loop, replacing what it played.
// Quietly does nothing while the device is not open.
void PlaySoundPlay(const AudioFormat& format, std::span<const uint8_t> pcm, bool loop);
void PlaySoundStop();

}  // namespace tarn
