/*
 * Checks the RIFF and WAVE tags, narrows the image to the length the header claims, and searches
 * it separately for the format and the data chunk, so their order does not matter. The outputs are
 * written only after every check has passed.
 */
#include "sound/wave_image.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "shell/byte_reader.h"

namespace tarn {

namespace {

constexpr size_t kRiffHeaderSize = 12;
constexpr size_t kChunkHeaderSize = 8;
constexpr size_t kPcmFormatSize = 16;

// Does no bounds check: the caller makes sure that four bytes exist at this offset.
bool TagAt(std::span<const uint8_t> bytes, size_t at, const char (&tag)[5]) {
  return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

// The body of the first chunk with this tag, cut to what the image holds.
std::optional<std::span<const uint8_t>> ChunkFind(std::span<const uint8_t> riff,
                                                  const char (&tag)[5]) {
  size_t at = kRiffHeaderSize;
  while (riff.size() - at >= kChunkHeaderSize) {
    uint64_t size = LittleEndianU32(riff, at + 4);
    size_t body = at + kChunkHeaderSize;
    size_t available = std::min<uint64_t>(size, riff.size() - body);
    if (TagAt(riff, at, tag)) return riff.subspan(body, available);
    // Chunks are padded to even sizes.
    uint64_t next = body + size + (size & 1);
    // A 5-byte body at 20 puts the next chunk at 26. The sum is 64 bits wide, so a huge size
    // cannot wrap back into the image; stopping here also keeps the subtraction in the loop
    // condition from going below zero.
    if (next >= riff.size()) break;
    at = size_t(next);
  }
  return std::nullopt;
}

}  // namespace

bool WaveImageParse(std::span<const uint8_t> image, WaveFormat* format, std::vector<uint8_t>* pcm) {
  if (image.size() < kRiffHeaderSize || !TagAt(image, 0, "RIFF") || !TagAt(image, 8, "WAVE")) {
    return false;
  }
  // The RIFF size leaves out its own 8-byte header: a size field of 36 ends the file at byte 44,
  // and anything behind that is ignored.
  uint64_t riff_end = uint64_t(LittleEndianU32(image, 4)) + kChunkHeaderSize;
  std::span<const uint8_t> riff = image.first(size_t(std::min<uint64_t>(riff_end, image.size())));
  // A size field below 4 cuts into the header itself, and ChunkFind needs at least these 12 bytes
  // to start from.
  if (riff.size() < kRiffHeaderSize) return false;
  auto fmt = ChunkFind(riff, "fmt ");
  auto data = ChunkFind(riff, "data");
  if (!fmt || !data || fmt->size() < kPcmFormatSize) return false;
  WaveFormat parsed;
  parsed.format_tag = LittleEndianU16(*fmt, 0);
  parsed.channels = LittleEndianU16(*fmt, 2);
  parsed.samples_per_sec = LittleEndianU32(*fmt, 4);
  parsed.bits_per_sample = LittleEndianU16(*fmt, 14);
  AudioFormat audio = parsed.ToAudioFormat();
  if (parsed.format_tag != kWaveFormatPcm || !audio.IsPlayable()) return false;
  parsed.block_align = uint16_t(audio.BlockAlign());
  parsed.avg_bytes_per_sec = parsed.samples_per_sec * parsed.block_align;
  // With 4-byte frames, 10 bytes of data give 8.
  size_t whole = data->size() - data->size() % parsed.block_align;
  *format = parsed;
  pcm->assign(data->begin(), data->begin() + whole);
  return true;
}

}  // namespace tarn
