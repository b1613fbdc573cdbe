/*
 * Holds what a sound does whatever its device: fades, the reset of its state, and finding and
 * reading its file. FadeStart records the target, step and end action, the manager's tick moves
 * the volume, and FadeFinish settles it and carries out the end action.
 */
#include "sound/sound_object.h"

#include <cstring>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "shell/archive.h"
#include "sound/sound_lock.h"

namespace tarn {

void SoundObject::NameSet(std::string_view new_name) {
  // Unload can clear the name, as PlaySoundObject's does, so the new one is stored after it.
  Unload();
  name = new_name;
}

void SoundObject::BaseClear() {
  fade_target = 0;
  fade_step = 0.0;
  fade_position = 0.0;
  stop_after_fade = 0;
  delete_after_fade = 0;
  delete_when_ended = 0;
  replay_pending = 0;
  loop = 0;
  stream_flag = 0;
  loop_start_index = 0;
}

void SoundObject::FadeStart(int32_t target, int32_t ms, SoundFadeEnd end) {
  SoundLockGuard guard(SoundLock());
  // Both flags are written, so a new fade replaces the end action of an earlier one.
  stop_after_fade = end == SoundFadeEnd::Stop;
  delete_after_fade = end == SoundFadeEnd::Delete;
  fade_target = target;
  // No time, or a volume already at the target, gives 0 and finishes the fade right here.
  fade_step = ms > 0 ? double(target - volume) / ms : 0.0;
  fade_position = volume;
  if (fade_step == 0.0) FadeFinish();
}

void SoundObject::FadeFinish() {
  SoundLockGuard guard(SoundLock());
  VolumeSet(fade_target);
  fade_step = 0.0;
  volume = fade_target;
  if (stop_after_fade) {
    stop_after_fade = 0;
    Stop();
  }
  if (delete_after_fade) {
    Stop();
    // Set again so that Purge finds it whatever Stop did to the flag.
    delete_after_fade = 1;
  }
}

// The names are views into `names`, which must outlive them. Two tabs in a row give an empty name,
// but a tab at the end adds none: "a\t\tb\t" gives "a", "" and "b".
std::vector<std::string_view> SoundNameListSplit(std::string_view names) {
  std::vector<std::string_view> list;
  size_t start = 0;
  size_t at = 0;
  while (at < names.size()) {
    if (names[at] == '\t') {
      list.push_back(names.substr(start, at - start));
      start = ++at;
    } else {
      at += Cp932CharLength(names, at);
    }
  }
  if (start < names.size()) list.push_back(names.substr(start));
  return list;
}

std::vector<uint8_t> SoundFileRead(std::string_view name) {
  if (name.empty()) return {};
  std::vector<uint8_t> image;
  if (ArchiveFileLoad(name, image)) {
    // The archives append a zero byte that is not part of the file.
    if (!image.empty()) image.pop_back();
    return image;
  }
  // Only a name the archives don't deliver is read as a plain file; a failure there gives an empty
  // image.
  FileReadResult file = FileReadAll(name);
  if (!file.ok) return {};
  return std::move(file.data);
}

bool SoundImageIsWave(std::span<const uint8_t> image) {
  return image.size() >= 4 && std::memcmp(image.data(), "RIFF", 4) == 0;
}

bool SoundImageIsOgg(std::span<const uint8_t> image) {
  return image.size() >= 3 && std::memcmp(image.data(), "Ogg", 3) == 0;
}

}  // namespace tarn
