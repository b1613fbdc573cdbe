#pragma once

// Every numbered sound of the game, sorted by id, and the 34 sound groups that scale their
// volumes. The SoundTimerThread ticks the manager every 10 ms: group and sound fades, their end
// actions and the voice restrain (two groups lowered while a voice plays).

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <span>

#include "sound/sound_object.h"

namespace tarn {

inline constexpr int32_t kSoundGroupCount = 34;
// A restrain group number that names no group.
inline constexpr int32_t kSoundGroupNone = 34;
inline constexpr int32_t kSoundRestrainOff = 1000;
inline constexpr int32_t kSoundRestrainLowerMs = 200;
inline constexpr int32_t kSoundRestrainRaiseMs = 500;

// Automode-skip flags of a group. The whole value 1 means both.
inline constexpr uint32_t kSoundAutomodeSkipAll = 1;
inline constexpr uint32_t kSoundAutomodeSkipMute = 2;
inline constexpr uint32_t kSoundAutomodeSkipWait = 4;

struct SoundGroup {
  // Inclusive and ordered; 0,0 is unset and holds no id at all.
  int32_t range_low = 0;
  int32_t range_high = 0;
  int32_t volume = kSoundVolumeMax;
  uint8_t silent = 0;
  uint32_t automode_skip_flags = 0;
  double fade_step = 0.0;  // volume per ms; 0 while no fade runs
  int32_t fade_target = 0;
  uint8_t fade_to_silent = 0;
  int32_t remembered_volume = kSoundVolumeMax;
  uint8_t silent_after_fade = 0;
  // Where a running fade stands; the volume is its integer part, so that slow fades move.
  double fade_position = 0.0;

  bool RangeIsSet() const { return range_low != 0 || range_high != 0; }
  bool Contains(int32_t id) const { return RangeIsSet() && range_low <= id && id <= range_high; }
};

class SoundManager {
 public:
  SoundManager();
  ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  using SoundList = std::list<std::unique_ptr<SoundObject>>;

  // Takes the sound lock.
  SoundObject* SoundFind(int32_t id);
  // Purges first; the new sound goes after every sound of a lower or equal id.
  SoundObject* SoundCreate(int32_t id);
  // The caller holds the sound lock. True also when there is no such sound.
  bool SoundDelete(int32_t id);
  // Deletes every sound and the one-shot sounds; no Stop (the objects release their devices).
  void Clear();
  // Deletes the sounds whose delete fade has ended and the one-only sounds that have stopped.
  void Purge();
  // In id order; walk it under the sound lock.
  const SoundList& Sounds() const { return sounds_; }

  // Takes the sound lock: the tick reads the ranges.
  bool GroupRangeSet(int32_t g, int32_t a, int32_t b);
  bool GroupContains(int32_t id, int32_t g) const;
  bool SilentGroupCheck(int32_t id) const;
  bool AutoModeWaitCheck(int32_t id) const;
  bool SkipMuteCheck(int32_t id) const;
  int32_t GroupVolumeSet(int32_t g, int32_t v);
  int32_t GroupVolumeSetToFade(int32_t g, int32_t v, int32_t ms);
  int32_t GroupVolumeGet(int32_t g) const;
  uint8_t GroupSilentSet(int32_t g, int32_t on);
  uint8_t GroupSilentSetToFade(int32_t g, int32_t on, int32_t ms);
  uint8_t GroupSilentGet(int32_t g) const;
  uint32_t GroupAutomodeSkipSet(int32_t g, uint32_t flags);
  uint32_t GroupAutomodeSkipGet(int32_t g) const;
  // A group by number, null outside 0..33 (saves and loads read and write them whole).
  SoundGroup* Group(int32_t g);
  bool VolumesApply();
  // These two take the sound lock: the tick reads what they set.
  bool RestrainTargetSet(int32_t volume, int32_t group_a, int32_t group_b);
  bool HistorySoundGroupSet(std::span<const int32_t> groups);
  bool Tick(uint32_t elapsed_ms);

  int32_t CombinedVolumeGet(int32_t id) const;
  // The volume a sound is heard at, 0..1000, with `volume` as its own volume.
  int32_t EffectiveVolumeGet(const SoundObject& sound, int32_t volume) const;
  static int32_t VolumeClamp(int32_t volume);

  std::array<int32_t, kSoundGroupCount> history_groups{};
  int32_t history_group_count = 0;
  int32_t restrain_group_a = kSoundGroupNone;
  int32_t restrain_group_b = kSoundGroupNone;
  int32_t restrain_volume = kSoundRestrainOff;
  bool registered_with_timer = false;

 private:
  static bool GroupNumberValid(int32_t g) { return g >= 0 && g < kSoundGroupCount; }
  void GroupFadeEndNow(SoundGroup& group);
  void GroupFadeEnd(SoundGroup& group);
  bool VoicePlays();
  void RestrainStep();
  void GroupFadesStep(uint32_t elapsed_ms, bool* fading);
  void SoundFadesStep(uint32_t elapsed_ms, bool* fading);
  void SoundsUpdate();

  SoundList sounds_;
  std::array<SoundGroup, kSoundGroupCount> groups_{};
};

// Plays a copy of the sound once through a ring of ten sounds shared by every manager: hover
// and click sounds that leave the numbered sounds alone. The eleventh cuts off the first.
int32_t SoundOneShotPlay(const SoundObject& sound);

}  // namespace tarn
