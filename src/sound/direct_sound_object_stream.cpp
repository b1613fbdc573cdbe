// The streamed kind of DirectSoundObject: an Ogg image decoded half a buffer at a time.

#include <algorithm>
#include <optional>
#include <string>

#include "shell/text_scan.h"
#include "sound/direct_sound_object.h"
#include "sound/sound_lock.h"
#include "sound/sound_stream_thread.h"
#include "sound/sound_system.h"

namespace tarn {

namespace {

constexpr char kFileListSeparator = '\t';

// True when `at` lies strictly inside the half of the ring that begins at `from`.
bool InHalfAfter(uint32_t at, uint32_t from) {
  uint32_t distance = (at + kStreamBufferSize - from) % kStreamBufferSize;
  return distance > 0 && distance < kStreamHalfSize;
}

std::optional<std::string> FileListEntry(std::string_view list, int32_t index) {
  if (index < 0) return std::nullopt;
  std::optional<std::string> entry = StringFieldGet(list, kFileListSeparator, index);
  if (entry && entry->empty()) return std::nullopt;
  return entry;
}

int32_t FileListCount(std::string_view list) {
  int32_t count = 0;
  while (StringFieldGet(list, kFileListSeparator, count)) ++count;
  return count;
}

}  // namespace

bool DirectSoundObject::LoadStream(std::string_view new_name, int32_t loop_start) {
  SoundLockGuard guard(SoundLock());
  Unload();
  name = new_name;
  // Kept also when the load fails: a saved stream is restored as a stream.
  stream_flag = 1;
  if (id == kPlaySoundId || !DirectSoundDeviceExists()) return false;
  loop_start_index = std::max(loop_start, 0);
  file_index = 0;
  std::optional<std::string> first = StringFieldGet(name, kFileListSeparator, 0);
  if (first) StreamEntryOpen(*first);
  if (decoder) {
    is_stream = 1;
    data.assign(kStreamHalfSize, 0);
    write_offset = 0;
    last_play_position = 0;
    buffer = AudioBuffer::Create(decoder->FormatGet().ToAudioFormat(), kStreamBufferSize);
    if (buffer) return true;
  }
  is_stream = 0;
  decoder.reset();
  file_image.clear();
  data.clear();
  return false;
}

// After Play's Stop, with the loop and playing flags set again. Every Play starts a fresh
// buffer at the beginning of the entry being decoded.
bool DirectSoundObject::StreamPlay() {
  previous_buffer.reset();
  std::unique_ptr<AudioBuffer> fresh = AudioBuffer::Create(buffer->Format(), kStreamBufferSize);
  if (!fresh) return false;
  previous_buffer = std::move(buffer);
  buffer = std::move(fresh);
  buffer->VolumeSet(kAudioVolumeMin);
  write_offset = 0;
  last_play_position = 0;
  silent_refills = 0;
  stream_ended = 0;
  buffer->PositionSet(0);
  if (decoder) decoder->Rewind();
  // The first half now; the thread writes the second once the play cursor has moved.
  StreamRefill();
  SoundStreamThreadGet().Register(this);
  buffer->Play(true);
  VolumeSet(volume);
  return true;
}

bool DirectSoundObject::StreamRefillDue(uint32_t play, uint32_t write) const {
  if (play == 0 && write == 0 && write_offset == 0 && last_play_position == 0) return true;
  return InHalfAfter(play, last_play_position) && !InHalfAfter(write, write_offset);
}

bool DirectSoundObject::StreamRefill() {
  if (!buffer) return false;
  uint32_t play = 0;
  uint32_t write = 0;
  buffer->PositionGet(&play, &write);
  if (!StreamRefillDue(play, write)) return true;
  last_play_position = write_offset;
  if (!is_stream) return true;
  StreamDecode();
  BufferWrite(write_offset, data);
  write_offset = (write_offset + kStreamHalfSize) % kStreamBufferSize;
  return true;
}

void DirectSoundObject::StreamDecode() {
  std::span<uint8_t> half(data.data(), kStreamHalfSize);
  // Entries that end without a byte, in a row: once a whole cycle of the list has given
  // nothing (files that cannot be read or decode to nothing), the rest is silence instead of
  // an endless search under the stream lock.
  int32_t empty_ends = 0;
  const int32_t entries = FileListCount(name);
  uint32_t n = 0;
  while (n < kStreamHalfSize) {
    uint32_t got = decoder ? decoder->Read(half.subspan(n)) : 0;
    if (got > 0) {
      n += got;
      empty_ends = 0;
      continue;
    }
    if (loop == 1 && empty_ends++ <= entries) {
      StreamEntryNext();
      continue;
    }
    std::fill(half.begin() + n, half.end(), uint8_t(0));
    if (loop != 1 && n == 0) {
      if (silent_refills >= 1) StreamEnd();
      ++silent_refills;
    }
    n = kStreamHalfSize;
  }
}

void DirectSoundObject::StreamEntryNext() {
  int32_t index = file_index + 1;
  std::optional<std::string> next = FileListEntry(name, index);
  if (!next && file_index != loop_start_index) {
    index = loop_start_index;
    next = FileListEntry(name, index);
  }
  if (!next) {
    // A single entry, or the loop start is this entry or lies past the list.
    if (decoder) decoder->Rewind();
    return;
  }
  file_index = index;
  StreamEntryOpen(*next);
}

void DirectSoundObject::StreamEntryOpen(std::string_view entry) {
  decoder.reset();
  file_image = SoundFileRead(entry);
  if (!SoundImageIsOgg(file_image)) return;
  auto opened = std::make_unique<OggMemoryStream>();
  if (opened->Open(file_image)) decoder = std::move(opened);
}

void DirectSoundObject::StreamEnd() {
  buffer->VolumeSet(kAudioVolumeMin);
  buffer->Stop();
  playing = 0;
  stream_ended = 1;
}

}  // namespace tarn
