#include "sound/ogg_memory_stream.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tarn {

namespace {

constexpr uint16_t kOggBitsPerSample = 16;
constexpr uint32_t kOggBytesPerSample = kOggBitsPerSample / 8;
// ov_read: little-endian, 16-bit words, signed.
constexpr int kOggBigEndian = 0;
constexpr int kOggWordSize = 2;
constexpr int kOggSigned = 1;
// The largest decode that still fits the WAVE image's signed size.
constexpr int64_t kOggPcmBytesMax =
    (std::numeric_limits<int32_t>::max() - kOggWaveHeaderSize) / 4 * 4;
// Whole decodes grow by this much at a time, so a lying total never allocates up front.
constexpr size_t kOggDecodeStep = 1 << 20;

OggMemoryStream& StreamOf(void* stream) {
  return *static_cast<OggMemoryStream*>(stream);
}

void PutU16(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  (*out)[at] = uint8_t(value & 0xFF);
  (*out)[at + 1] = uint8_t((value >> 8) & 0xFF);
}

void PutU32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
  PutU16(out, at, value & 0xFFFF);
  PutU16(out, at + 2, value >> 16);
}

void PutTag(std::vector<uint8_t>* out, size_t at, const char (&tag)[5]) {
  std::memcpy(out->data() + at, tag, 4);
}

void WaveHeaderWrite(std::vector<uint8_t>* wave, const WaveFormat& format, uint32_t pcm_size) {
  constexpr uint32_t kFmtChunkSize = 18;
  constexpr uint32_t kRiffSizeBeyondPcm = kOggWaveHeaderSize - 8;
  PutTag(wave, 0, "RIFF");
  PutU32(wave, 4, pcm_size + kRiffSizeBeyondPcm);
  PutTag(wave, 8, "WAVE");
  PutTag(wave, 12, "fmt ");
  PutU32(wave, 16, kFmtChunkSize);
  PutU16(wave, 20, format.format_tag);
  PutU16(wave, 22, format.channels);
  PutU32(wave, 24, format.samples_per_sec);
  PutU32(wave, 28, format.avg_bytes_per_sec);
  PutU16(wave, 32, format.block_align);
  PutU16(wave, 34, format.bits_per_sample);
  PutU16(wave, 36, format.extra_size);
  PutTag(wave, 38, "data");
  PutU32(wave, 42, pcm_size);
}

// The decode of a whole image, bounded by its PCM total: `read` fills a span and answers the
// bytes, 0 at the end or a negative error.
template <typename ReadFn>
long DecodeWhole(int64_t total, std::vector<uint8_t>* out, size_t start, ReadFn read) {
  size_t end = start + size_t(std::min(total, kOggPcmBytesMax));
  size_t at = start;
  while (at < end) {
    size_t step = std::min(kOggDecodeStep, end - at);
    out->resize(at + step);
    long got = read(std::span<uint8_t>(out->data() + at, step));
    if (got <= 0) {
      out->resize(at);
      return got;
    }
    at += size_t(got);
    out->resize(at);
  }
  return 0;
}

// libvorbis builds a link's codebooks at the link's first decode and keeps them. When one cannot
// be built (codeword lengths that leave its Huffman tree under- or overfull) it keeps the
// half-built set all the same, and the next decode of that link, after a rewind or a read after
// the error, divides by a codebook dimension of 0. Setting up every link's decoder once before any
// decode refuses such an image, by the library's own rules.
bool LinksDecodable(OggVorbis_File* file) {
  for (long link = 0; link < ov_streams(file); ++link) {
    vorbis_info* info = ov_info(file, int(link));
    vorbis_dsp_state decoder{};
    bool ready = info && vorbis_synthesis_init(&decoder, info) == 0;
    vorbis_dsp_clear(&decoder);
    if (!ready) return false;
  }
  return true;
}

}  // namespace

size_t OggMemoryReadCallback(void* buffer, size_t element_size, size_t count, void* stream) {
  OggMemoryStream& s = StreamOf(stream);
  if (s.position >= s.size || element_size == 0) return 0;
  size_t n = std::min<size_t>(std::min(count, SIZE_MAX / element_size) * element_size,
                              s.size - s.position);
  std::memcpy(buffer, s.data + s.position, n);
  s.position += uint32_t(n);
  return n;
}

int OggMemorySeekCallback(void* stream, int64_t offset, int origin) {
  OggMemoryStream& s = StreamOf(stream);
  auto low = uint32_t(uint64_t(offset));
  switch (origin) {
    case SEEK_SET:
      s.position = low;
      break;
    case SEEK_CUR:
      s.position += low;
      break;
    case SEEK_END:
      s.position = s.size + low;
      break;
    default:
      break;
  }
  return 0;
}

long OggMemoryTellCallback(void* stream) {
  return long(StreamOf(stream).position);
}

int OggMemoryCloseCallback(void*) {
  return 0;
}

OggMemoryStream::OggMemoryStream() = default;

OggMemoryStream::~OggMemoryStream() {
  Close();
}

bool OggMemoryStream::Open(std::span<const uint8_t> image) {
  Close();
  if (image.size() > std::numeric_limits<uint32_t>::max()) return false;
  data = image.data();
  position = 0;
  size = uint32_t(image.size());
  auto file = std::make_unique<OggVorbis_File>();
  const ov_callbacks callbacks = {OggMemoryReadCallback, OggMemorySeekCallback,
                                  OggMemoryCloseCallback, OggMemoryTellCallback};
  // A failed open has cleared the decoder itself.
  if (ov_open_callbacks(this, file.get(), nullptr, 0, callbacks) != 0) return false;
  vorbis_info* info = ov_info(file.get(), -1);
  bool playable = info && info->channels >= 1 && info->channels <= int(kAudioMixChannels) &&
                  info->rate >= long(kAudioFrequencyMin) && info->rate <= long(kAudioFrequencyMax);
  if (!playable || !LinksDecodable(file.get())) {
    ov_clear(file.get());
    return false;
  }
  vorbis_file_ = std::move(file);
  info_ = info;
  return true;
}

void OggMemoryStream::Close() {
  if (!vorbis_file_) return;
  ov_clear(vorbis_file_.get());
  vorbis_file_.reset();
  info_ = nullptr;
}

WaveFormat OggMemoryStream::FormatGet() const {
  WaveFormat format;
  if (!info_) return format;
  format.channels = uint16_t(info_->channels);
  format.samples_per_sec = uint32_t(info_->rate);
  format.block_align = uint16_t(format.channels * kOggBytesPerSample);
  format.avg_bytes_per_sec = format.samples_per_sec * format.block_align;
  format.bits_per_sample = kOggBitsPerSample;
  format.extra_size = 0;
  return format;
}

int64_t OggMemoryStream::PcmBytesTotal() const {
  if (!info_) return -1;
  ogg_int64_t samples = ov_pcm_total(vorbis_file_.get(), -1);
  if (samples < 0) return -1;
  int64_t frame = int64_t(info_->channels) * kOggBytesPerSample;
  if (samples > kOggPcmBytesMax / frame) return kOggPcmBytesMax / frame * frame;
  return int64_t(samples) * frame;
}

long OggMemoryStream::ReadOnce(std::span<uint8_t> buffer) {
  if (!vorbis_file_ || buffer.empty()) return 0;
  int length = int(std::min<size_t>(buffer.size(), std::numeric_limits<int>::max()));
  int section = 0;
  return ov_read(vorbis_file_.get(), reinterpret_cast<char*>(buffer.data()), length, kOggBigEndian,
                 kOggWordSize, kOggSigned, &section);
}

uint32_t OggMemoryStream::Read(std::span<uint8_t> buffer) {
  size_t n = 0;
  while (n < buffer.size()) {
    long got = ReadOnce(buffer.subspan(n));
    if (got <= 0) break;
    n += size_t(got);
  }
  return uint32_t(n);
}

bool OggMemoryStream::Rewind() {
  return vorbis_file_ && ov_raw_seek(vorbis_file_.get(), 0) == 0;
}

bool OggPcmDecode(std::span<const uint8_t> image, WaveFormat* format, std::vector<uint8_t>* pcm) {
  OggMemoryStream stream;
  if (!stream.Open(image)) return false;
  int64_t total = stream.PcmBytesTotal();
  if (total < 0) return false;
  std::vector<uint8_t> decoded;
  DecodeWhole(total, &decoded, 0, [&](std::span<uint8_t> part) { return long(stream.Read(part)); });
  *format = stream.FormatGet();
  *pcm = std::move(decoded);
  return true;
}

int32_t OggWaveImageDecode(std::span<const uint8_t> image, std::vector<uint8_t>* wave) {
  OggMemoryStream stream;
  if (!stream.Open(image)) {
    std::fputs("Input does not appear to be an Ogg bitstream.\n", stderr);
    return -1;
  }
  int64_t total = stream.PcmBytesTotal();
  if (total < 0) return -1;
  std::vector<uint8_t> out(kOggWaveHeaderSize);
  long result = DecodeWhole(total, &out, kOggWaveHeaderSize,
                            [&](std::span<uint8_t> part) { return stream.ReadOnce(part); });
  if (result < 0 && result != OV_EINVAL) return -1;
  auto pcm_size = uint32_t(out.size() - kOggWaveHeaderSize);
  WaveHeaderWrite(&out, stream.FormatGet(), pcm_size);
  *wave = std::move(out);
  return int32_t(pcm_size + kOggWaveHeaderSize);
}

}  // namespace tarn
