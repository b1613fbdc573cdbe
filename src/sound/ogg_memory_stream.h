#pragma once

// Ogg Vorbis decoding from memory: libvorbisfile reads the image through our own callbacks, so a
// stream never touches a file while it plays.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "sound/wave_image.h"

struct OggVorbis_File;
struct vorbis_info;

namespace tarn {

// The header that OggWaveImageDecode puts before the PCM.
inline constexpr uint32_t kOggWaveHeaderSize = 46;

// One open Ogg image. The image is not owned: it must outlive the stream.
class OggMemoryStream {
 public:
  OggMemoryStream();
  ~OggMemoryStream();
  OggMemoryStream(const OggMemoryStream&) = delete;
  OggMemoryStream& operator=(const OggMemoryStream&) = delete;

  // Only images the mixer can play (1 or 2 channels at a rate it can resample) and whose every
  // link's decoder can be set up are opened.
  bool Open(std::span<const uint8_t> image);
  void Close();
  // 16-bit PCM in the stream's channels and rate.
  WaveFormat FormatGet() const;
  // Bytes of the whole decoded stream from the PCM total of its pages; -1 when unknown. The
  // time total would be rounded, or negative for a broken stream.
  int64_t PcmBytesTotal() const;
  // Decodes until the buffer is full or the stream ends; a decode error ends the read with what
  // was read before it. Never more than the buffer holds.
  uint32_t Read(std::span<uint8_t> buffer);
  // One ov_read into the buffer: bytes, 0 at the end, or libvorbisfile's negative error.
  long ReadOnce(std::span<uint8_t> buffer);
  bool Rewind();

  const uint8_t* data = nullptr;
  uint32_t position = 0;
  uint32_t size = 0;

 private:
  std::unique_ptr<OggVorbis_File> vorbis_file_;
  vorbis_info* info_ = nullptr;
};

// The callbacks that libvorbisfile reads the image through; `stream` is the OggMemoryStream.
size_t OggMemoryReadCallback(void* buffer, size_t element_size, size_t count, void* stream);
// Always 0, so libvorbisfile treats the image as seekable; a position outside the image reads 0.
int OggMemorySeekCallback(void* stream, int64_t offset, int origin);
long OggMemoryTellCallback(void* stream);
int OggMemoryCloseCallback(void* stream);

// The whole image decoded to 16-bit PCM, `pcm` holding the bytes actually decoded. False when it
// is not an Ogg Vorbis image the mixer can play, or its length is unknown.
bool OggPcmDecode(std::span<const uint8_t> image, WaveFormat* format, std::vector<uint8_t>* pcm);
// The whole image decoded into a RIFF WAVE image. Its size, or -1.
int32_t OggWaveImageDecode(std::span<const uint8_t> image, std::vector<uint8_t>* wave);

}  // namespace tarn
