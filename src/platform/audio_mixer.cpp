/*
 * Mixes sample buffers and registered sources in software into one SDL output device. SDL's thread
 * runs MixerCallback, which sums the playing voices into 32-bit accumulators, scales them by the
 * Wave line, hands the accumulators to the sources and clamps the result to 16 bits. The
 * AudioBuffer methods change the Voice that this thread reads, so they share the mixer's lock with
 * it. Buffers can be created while the device is open, and a voice stays registered until its
 * buffer is destroyed. PlaySoundPlay keeps one such buffer for itself.
 */
#include "platform/audio_mixer.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace tarn {

// Positions run in 32.32 fixed point frames, so that a step of exactly one frame (the device's
// own rate) never accumulates an error and plays the samples unchanged.
constexpr int kFractionBits = 32;
constexpr uint64_t kOneFrame = uint64_t(1) << kFractionBits;
constexpr int kGainBits = 16;
// 46 ms a period: the device thread wakes about 22 times a second, also while nothing plays.
constexpr uint16_t kDeviceSamples = 2048;

// The state of one buffer, shared with the device thread under the mixer's lock. Create guarantees
// at least one whole frame, which the modulo in Mix and the `frame_count - 1` elsewhere depend on.
struct AudioBuffer::Voice {
  AudioFormat format;
  std::vector<uint8_t> data;
  uint32_t frame_count = 0;
  bool playing = false;
  bool looping = false;
  int32_t volume = kAudioVolumeMax;
  int64_t gain = int64_t(1) << kGainBits;
  uint32_t frequency = 0;  // 0: the format's own rate
  uint64_t step = kOneFrame;
  uint64_t position = 0;
  // Counts on through loops, rewinds and PositionSet, in frames of the buffer's own data.
  uint64_t played = 0;  // 32.32 fixed point, like position
  uint64_t play_limit = UINT64_MAX;

  int32_t SampleAt(uint32_t frame, uint32_t channel) const {
    // A mono buffer feeds its one channel to every output channel.
    uint32_t ch = format.channels == 1 ? 0 : channel;
    size_t at = size_t(frame) * format.BlockAlign() + ch * (format.bits_per_sample / 8);
    // Unsigned 8-bit samples centre on 128: 0 becomes -32768 and 255 becomes 32512.
    if (format.bits_per_sample == 8) return (int32_t(data[at]) - 128) << 8;
    return int16_t(uint16_t(data[at]) | uint16_t(data[at + 1]) << 8);
  }
  void Mix(int32_t* mix, uint32_t frames);
};

namespace {

struct Mixer {
  // Recursive because calls nest: PlaySoundPlay holds it while PlaySoundStop and
  // AudioBuffer::Create take it again.
  std::recursive_mutex lock;
  SDL_AudioDeviceID device = 0;
  uint64_t frames_mixed = 0;
  // Not owned: each AudioBuffer owns its voice and takes the pointer out on destruction.
  std::vector<AudioBuffer::Voice*> voices;
  std::vector<AudioSource*> sources;
  std::vector<int32_t> accumulator;
  // Read and set without `lock`, hence atomic.
  std::atomic<uint32_t> lines[2] = {kAudioMixerLineMax, kAudioMixerLineMax};
  std::mutex listener_lock;
  AudioMixerLineListener listener = nullptr;
  void* listener_user = nullptr;
};

// Never destroyed: the device's thread may still call in while the process exits.
Mixer& TheMixer() {
  static Mixer* mixer = new Mixer;
  return *mixer;
}

void MixerCallback(void*, Uint8* stream, int length) {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  uint32_t frames = uint32_t(length) / (kAudioMixChannels * sizeof(int16_t));
  // Cleared every period, because the voices add to what is there.
  mixer.accumulator.assign(size_t(frames) * kAudioMixChannels, 0);
  for (AudioBuffer::Voice* voice : mixer.voices) voice->Mix(mixer.accumulator.data(), frames);
  // Read once, so a whole period is scaled by the same value even if the line changes meanwhile.
  const uint32_t wave = mixer.lines[int(AudioMixerLine::Wave)];
  if (wave != kAudioMixerLineMax) {
    for (int32_t& sample : mixer.accumulator) {
      sample = int32_t(int64_t(sample) * wave / kAudioMixerLineMax);
    }
  }
  for (AudioSource* source : mixer.sources) source->Render(mixer.accumulator.data(), frames);
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (size_t i = 0; i < mixer.accumulator.size(); ++i) {
    // Sums are limited here and not earlier: 30000 + 10000 gives 32767 instead of wrapping to a
    // negative sample.
    out[i] = int16_t(std::clamp<int32_t>(mixer.accumulator[i], INT16_MIN, INT16_MAX));
  }
  mixer.frames_mixed += frames;
}

uint64_t StepFor(uint32_t frequency) {
  // Widened before the shift, which would overflow 32 bits. The mix rate itself gives exactly
  // kOneFrame, half of it 0x80000000.
  return (uint64_t(frequency) << kFractionBits) / kAudioMixRate;
}

}  // namespace

void AudioBuffer::Voice::Mix(int32_t* mix, uint32_t frames) {
  if (!playing) return;
  for (uint32_t i = 0; i < frames; ++i) {
    // Reaching the limit leaves `playing` and `position` as they are, so StatusGet still reports
    // playing and a higher limit lets the voice go on.
    if ((played >> kFractionBits) >= play_limit) return;
    uint32_t frame = uint32_t(position >> kFractionBits);
    if (frame >= frame_count) {
      if (!looping) {
        // A buffer that plays out stops and rewinds, as DirectSound's do.
        playing = false;
        position = 0;
        return;
      }
      // The modulo keeps the part that ran over the end: in a loop of 100 frames, position 100.5
      // becomes 0.5, so the pitch stays even across the seam.
      position %= uint64_t(frame_count) << kFractionBits;
      frame = uint32_t(position >> kFractionBits);
    }
    int64_t fraction = int64_t(position & (kOneFrame - 1)) >> (kFractionBits - 16);
    // The last frame blends with frame 0 in a loop and with itself otherwise, so nothing is read
    // past the data.
    uint32_t next = frame + 1 < frame_count ? frame + 1 : (looping ? 0 : frame);
    for (uint32_t ch = 0; ch < kAudioMixChannels; ++ch) {
      int64_t a = SampleAt(frame, ch);
      int64_t b = fraction ? SampleAt(next, ch) : a;
      // Linear interpolation with a 16-bit fraction: halfway (32768) between 100 and 200 gives
      // 150.
      int64_t sample = a + (((b - a) * fraction) >> 16);
      mix[i * kAudioMixChannels + ch] += int32_t((sample * gain) >> kGainBits);
    }
    position += step;
    played += step;
  }
}

bool AudioFormat::IsPlayable() const {
  // Create checks this before it divides by BlockAlign, and SampleAt handles just these two sample
  // sizes.
  return (channels == 1 || channels == 2) && (bits_per_sample == 8 || bits_per_sample == 16) &&
         samples_per_sec >= kAudioFrequencyMin && samples_per_sec <= kAudioFrequencyMax;
}

bool AudioMixerOpen(const char* driver) {
  Mixer& mixer = TheMixer();
  if (mixer.device != 0) return true;
  if (SDL_AudioInit(driver) != 0) return false;
  SDL_AudioSpec want{};
  want.freq = int(kAudioMixRate);
  want.format = AUDIO_S16LSB;
  want.channels = uint8_t(kAudioMixChannels);
  want.samples = kDeviceSamples;
  want.callback = MixerCallback;
  // The last 0 allows no deviation from `want`: SDL converts for the hardware, and MixerCallback
  // can count on the format asked for.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device == 0) {
    SDL_AudioQuit();
    return false;
  }
  {
    std::lock_guard guard(mixer.lock);
    mixer.device = device;
    mixer.frames_mixed = 0;
  }
  // The device runs from open to close, so a sound starts without waking it.
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void AudioMixerClose() {
  Mixer& mixer = TheMixer();
  SDL_AudioDeviceID device;
  {
    std::lock_guard guard(mixer.lock);
    device = mixer.device;
    mixer.device = 0;
  }
  if (device == 0) return;
  // Closed after the lock is released: SDL waits for a running callback, which may itself be
  // waiting for that lock.
  SDL_CloseAudioDevice(device);
  SDL_AudioQuit();
}

bool AudioMixerIsOpen() {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  return mixer.device != 0;
}

uint64_t AudioMixerFramesMixed() {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  // Advances a whole period at a time and starts again from 0 when the device is opened.
  return mixer.frames_mixed;
}

void AudioMixerLock() {
  // Holds off the callback, so several changes take effect together. Unlock on the same thread and
  // soon, as output waits meanwhile.
  TheMixer().lock.lock();
}

void AudioMixerUnlock() {
  TheMixer().lock.unlock();
}

void AudioMixerSourceAdd(AudioSource* source) {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  // A source added twice would be rendered twice in each period.
  if (std::find(mixer.sources.begin(), mixer.sources.end(), source) == mixer.sources.end()) {
    mixer.sources.push_back(source);
  }
}

void AudioMixerSourceRemove(AudioSource* source) {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  // The callback holds the lock for its whole pass, so once a call from another thread returns,
  // the source is no longer being rendered.
  std::erase(mixer.sources, source);
}

uint32_t AudioMixerLineGet(AudioMixerLine line) {
  return TheMixer().lines[int(line)];
}

void AudioMixerLineSet(AudioMixerLine line, uint32_t value) {
  Mixer& mixer = TheMixer();
  mixer.lines[int(line)] = std::min(value, kAudioMixerLineMax);
  std::lock_guard guard(mixer.listener_lock);
  // Called with listener_lock held, which is not recursive: the listener must not set a line or a
  // listener itself. AudioMixerLineGet takes no lock and can be used.
  if (mixer.listener != nullptr) mixer.listener(mixer.listener_user, line);
}

void AudioMixerLineListenerSet(AudioMixerLineListener listener, void* user) {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.listener_lock);
  mixer.listener = listener;
  mixer.listener_user = user;
}

double AudioVolumeGain(int32_t hundredths_db) {
  if (hundredths_db <= kAudioVolumeMin) return 0.0;
  // 2000 units are a factor of ten in amplitude: -600 gives about 0.501. The minimum returns 0
  // above, so it is true silence and not merely a small gain.
  return std::pow(10.0, std::min(hundredths_db, kAudioVolumeMax) / 2000.0);
}

std::unique_ptr<AudioBuffer> AudioBuffer::Create(const AudioFormat& format, uint32_t size) {
  if (!AudioMixerIsOpen() || !format.IsPlayable()) return nullptr;
  // Trailing bytes short of a frame are dropped: 10 bytes of 16-bit stereo make 2 frames, and
  // Size() is then 8.
  uint32_t frames = size / format.BlockAlign();
  if (frames == 0) return nullptr;
  auto voice = std::make_unique<Voice>();
  voice->format = format;
  voice->frame_count = frames;
  // Silence: 0x80 for unsigned 8-bit samples.
  voice->data.assign(size_t(frames) * format.BlockAlign(), format.bits_per_sample == 8 ? 0x80 : 0);
  voice->step = StepFor(format.samples_per_sec);
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  mixer.voices.push_back(voice.get());
  return std::unique_ptr<AudioBuffer>(new AudioBuffer(std::move(voice)));
}

AudioBuffer::AudioBuffer(std::unique_ptr<Voice> voice) : voice_(std::move(voice)) {}

AudioBuffer::~AudioBuffer() {
  Mixer& mixer = TheMixer();
  std::lock_guard guard(mixer.lock);
  // Runs before voice_ is freed, so the device thread cannot meet a dangling pointer.
  std::erase(mixer.voices, voice_.get());
}

uint32_t AudioBuffer::Size() const {
  return uint32_t(voice_->data.size());
}

const AudioFormat& AudioBuffer::Format() const {
  return voice_->format;
}

bool AudioBuffer::Write(uint32_t offset, std::span<const uint8_t> data) {
  size_t size = voice_->data.size();
  if (offset >= size || data.size() > size) return false;
  std::lock_guard guard(TheMixer().lock);
  // Writes wrap round the end: 50 bytes at offset 80 of 100 put 20 at the end and 30 at the start.
  // The size check above keeps the second part within the buffer.
  size_t first = std::min(data.size(), size - offset);
  std::memcpy(voice_->data.data() + offset, data.data(), first);
  std::memcpy(voice_->data.data(), data.data() + first, data.size() - first);
  return true;
}

void AudioBuffer::Play(bool loop) {
  std::lock_guard guard(TheMixer().lock);
  // The position is left alone, so Play resumes where Stop halted; a voice that played out starts
  // from 0.
  voice_->playing = true;
  voice_->looping = loop;
}

void AudioBuffer::Stop() {
  std::lock_guard guard(TheMixer().lock);
  voice_->playing = false;
}

uint32_t AudioBuffer::StatusGet() const {
  std::lock_guard guard(TheMixer().lock);
  if (!voice_->playing) return 0;
  return kAudioStatusPlaying | (voice_->looping ? kAudioStatusLooping : 0);
}

void AudioBuffer::VolumeSet(int32_t hundredths_db) {
  int32_t volume = std::clamp(hundredths_db, kAudioVolumeMin, kAudioVolumeMax);
  // As a 16.16 factor, which Mix shifts back: -600 is stored as 32846, against 65536 for unchanged
  // samples.
  int64_t gain = std::llround(AudioVolumeGain(volume) * double(int64_t(1) << kGainBits));
  std::lock_guard guard(TheMixer().lock);
  voice_->volume = volume;
  voice_->gain = gain;
}

int32_t AudioBuffer::VolumeGet() const {
  std::lock_guard guard(TheMixer().lock);
  return voice_->volume;
}

void AudioBuffer::FrequencySet(uint32_t samples_per_sec) {
  uint32_t rate = samples_per_sec == 0
                      ? voice_->format.samples_per_sec
                      : std::clamp(samples_per_sec, kAudioFrequencyMin, kAudioFrequencyMax);
  std::lock_guard guard(TheMixer().lock);
  // 0 is kept as the mark for the format's own rate, which FrequencyGet turns back into a number.
  voice_->frequency = samples_per_sec == 0 ? 0 : rate;
  voice_->step = StepFor(rate);
}

uint32_t AudioBuffer::FrequencyGet() const {
  std::lock_guard guard(TheMixer().lock);
  return voice_->frequency == 0 ? voice_->format.samples_per_sec : voice_->frequency;
}

void AudioBuffer::PositionGet(uint32_t* play, uint32_t* write) const {
  std::lock_guard guard(TheMixer().lock);
  uint32_t frame = uint32_t(voice_->position >> kFractionBits);
  // Between two mixes the position may already lie past the end, so it is capped at the last
  // frame. Both cursors report the same byte offset.
  uint32_t at = std::min(frame, voice_->frame_count - 1) * voice_->format.BlockAlign();
  if (play) *play = at;
  if (write) *write = at;
}

uint64_t AudioBuffer::PlayedFramesGet() const {
  std::lock_guard guard(TheMixer().lock);
  return voice_->played >> kFractionBits;
}

void AudioBuffer::PlayLimitSet(uint64_t played_frames) {
  std::lock_guard guard(TheMixer().lock);
  // Measured against the total ever played, not from this call: after 500 frames, 200 more need a
  // limit of 700.
  voice_->play_limit = played_frames;
}

void AudioBuffer::PositionSet(uint32_t play) {
  std::lock_guard guard(TheMixer().lock);
  // Rounds down to a whole frame and takes offsets past the end as the last frame. The played
  // count does not change.
  uint32_t frame = std::min(play / voice_->format.BlockAlign(), voice_->frame_count - 1);
  voice_->position = uint64_t(frame) << kFractionBits;
}

namespace {

std::unique_ptr<AudioBuffer>& PlaySoundVoice() {
  static std::unique_ptr<AudioBuffer> voice;
  return voice;
}

}  // namespace

// The voice is kept under the mixer's lock: sounds of any thread may replace or stop it.
void PlaySoundPlay(const AudioFormat& format, std::span<const uint8_t> pcm, bool loop) {
  std::lock_guard guard(TheMixer().lock);
  // Comes first, so the previous sound ends even when the new buffer cannot be created.
  PlaySoundStop();
  auto voice = AudioBuffer::Create(format, uint32_t(std::min<size_t>(pcm.size(), UINT32_MAX)));
  if (!voice) return;
  // Size() is rounded down to whole frames and so never exceeds the data given.
  voice->Write(0, pcm.first(voice->Size()));
  voice->Play(loop);
  PlaySoundVoice() = std::move(voice);
}

void PlaySoundStop() {
  std::lock_guard guard(TheMixer().lock);
  PlaySoundVoice().reset();
}

}  // namespace tarn
