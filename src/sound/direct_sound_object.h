#pragma once

// A sound played through the mixer: a static buffer holding the whole decoded sound, or a stream.

#include <memory>

#include "platform/audio_mixer.h"
#include "sound/ogg_memory_stream.h"
#include "sound/sound_object.h"

namespace tarn {

// The DirectSound class never plays sound 0; its stops silence the PlaySound sound instead.
inline constexpr int32_t kPlaySoundId = 0;

// A stream's looping buffer, written a half at a time from the decode buffer.
inline constexpr uint32_t kStreamBufferSize = 640000;
inline constexpr uint32_t kStreamHalfSize = kStreamBufferSize / 2;

class DirectSoundObject final : public SoundObject {
 public:
  ~DirectSoundObject() override;

  void Unload() override;
  bool Load(std::string_view name) override;
  bool Play(bool loop) override;
  bool Stop() override;
  bool StopToFade(int32_t ms) override;
  bool SuspendToFade() override;
  bool Pause() override;
  uint32_t StatusGet() override;
  bool VolumeSet(int32_t volume) override;
  bool StreamRefill() override;
  bool LoadStream(std::string_view name, int32_t loop_start) override;

  bool StaticLoad();
  bool BufferWrite(uint32_t offset, std::span<const uint8_t> bytes);

  std::unique_ptr<AudioBuffer> buffer;
  // A stream's buffer replaced by the last Play.
  std::unique_ptr<AudioBuffer> previous_buffer;
  uint32_t is_stream = 0;
  // Over file_image, the entry of the list being decoded; none when that entry is no Ogg image.
  std::unique_ptr<OggMemoryStream> decoder;
  uint32_t write_offset = 0;
  uint32_t last_play_position = 0;
  int32_t file_index = 0;
  int32_t silent_refills = 0;
  // Set by the refill that ends a stream that played out, for the stream thread to drop it.
  uint8_t stream_ended = 0;

 private:
  bool StreamPlay();
  bool StreamRefillDue(uint32_t play, uint32_t write) const;
  // Fills the decode buffer with the next half, moving along the file list as entries end.
  void StreamDecode();
  void StreamEntryNext();
  void StreamEntryOpen(std::string_view entry);
  // The end of a stream that played out, on the stream thread: no Stop, which takes the sound
  // lock.
  void StreamEnd();
};

// Attenuation in hundredths of a decibel for a heard volume 0..1000: logarithmic when the
// configuration's SoundVolumeType is set, else linear; 0 is always silence.
int32_t SoundVolumeAttenuation(int32_t heard);

}  // namespace tarn
