/*
 * Keeps the numbered sounds and their groups, and works out how loud each sound is heard. Setters
 * only record a fade's target and its step per ms; Tick then moves the fades on, ends them and
 * passes the new levels to the sounds. A sound whose delete fade has ended stays in the list until
 * Purge, which SoundCreate runs first. Sounds and groups are shared with the timer thread, so
 * changes are made under the sound lock, taken here or already held by the caller. One-shot sounds
 * live apart, in a ring for the whole process.
 */
#include "sound/sound_manager.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "sound/sound_lock.h"
#include "sound/sound_system.h"
#include "sound/sound_timer_thread.h"

namespace tarn {

namespace {

constexpr size_t kOneShotCount = 10;

struct OneShotRing {
  std::array<std::unique_ptr<SoundObject>, kOneShotCount> sounds;
  uint32_t next = 0;
};

// Lives for the whole process: a manager that ends at exit still clears it.
OneShotRing& TheOneShotRing() {
  static OneShotRing* const ring = new OneShotRing;
  return *ring;
}

// Moves a fade position one tick on, never past the target from the side it comes from.
double FadeAdvance(double position, double step, uint32_t elapsed_ms, int32_t target) {
  // From 1000 to 0 over 500 ms the step is -2, so a tick of 10 ms gives 980.
  double moved = position + double(elapsed_ms) * step;
  return step > 0 ? std::min(moved, double(target)) : std::max(moved, double(target));
}

bool FadeArrived(double position, double step, int32_t target) {
  return !((step > 0 && position < target) || (step < 0 && position > target));
}

// A volume changed outside the fade (a command set it) restarts the fade from there.
double FadePositionOf(double position, int32_t volume) {
  // Position 980.5 with volume 980 goes on from 980.5; with volume 700 it goes on from 700.
  return int32_t(std::trunc(position)) == volume ? position : double(volume);
}

// Whether a group holding the sound has the flag, or every flag.
bool AutomodeSkipFlagCheck(std::span<const SoundGroup> groups, int32_t id, uint32_t flag) {
  return std::any_of(groups.begin(), groups.end(), [id, flag](const SoundGroup& group) {
    const uint32_t flags = group.automode_skip_flags;
    // The value 1 is compared whole and not as a bit: flags of 3 skip the mute but not the wait.
    return group.Contains(id) && (flags == kSoundAutomodeSkipAll || (flags & flag) != 0);
  });
}

}  // namespace

SoundManager::SoundManager() = default;

// Out of the timer first: a tick that is under way ends before the sounds go.
SoundManager::~SoundManager() {
  SoundTimerUnregister(this);
  Clear();
}

// The lock is let go on return, so a caller that goes on using the pointer must hold it itself, or
// a Purge could free the sound meanwhile.
SoundObject* SoundManager::SoundFind(int32_t id) {
  SoundLockGuard guard(SoundLock());
  for (auto& sound : sounds_) {
    if (sound->id == id) return sound.get();
  }
  return nullptr;
}

SoundObject* SoundManager::SoundCreate(int32_t id) {
  Purge();
  SoundLockGuard guard(SoundLock());
  // The timer first hears of a manager when its first sound is made.
  if (!registered_with_timer) {
    registered_with_timer = true;
    SoundTimerRegister(this, 1);
  }
  std::unique_ptr<SoundObject> sound = SoundObjectCreate();
  sound->id = id;
  sound->manager = this;
  // With ids 1, 3, 3, 5 a new 3 goes before the 5. SoundFind and SoundDelete then meet the oldest
  // 3 first.
  auto after = std::find_if(sounds_.begin(), sounds_.end(),
                            [id](const auto& other) { return other->id > id; });
  return sounds_.insert(after, std::move(sound))->get();
}

bool SoundManager::SoundDelete(int32_t id) {
  auto found = std::find_if(sounds_.begin(), sounds_.end(),
                            [id](const auto& sound) { return sound->id == id; });
  if (found == sounds_.end()) return true;
  // Out of the list before Stop, so nothing that walks the list during the Stop meets this sound.
  // It is destroyed on return.
  std::unique_ptr<SoundObject> sound = std::move(*found);
  sounds_.erase(found);
  sound->Stop();
  return true;
}

void SoundManager::Clear() {
  SoundLockGuard guard(SoundLock());
  sounds_.clear();
  // The ring is shared, so this also ends one-shot sounds that another manager started.
  for (auto& one_shot : TheOneShotRing().sounds) one_shot.reset();
}

void SoundManager::Purge() {
  SoundLockGuard guard(SoundLock());
  for (auto it = sounds_.begin(); it != sounds_.end();) {
    SoundObject& sound = **it;
    bool due = false;
    // A step of 0 with the flag still up means that the delete fade has finished; while it runs
    // the step is not 0.
    if (sound.fade_step == 0.0 && sound.delete_after_fade) {
      sound.delete_after_fade = 0;
      due = true;
    }
    if (sound.delete_when_ended && sound.StatusGet() == kSoundStatusStopped) {
      sound.delete_when_ended = 0;
      due = true;
    }
    if (!due) {
      ++it;
      continue;
    }
    sound.Stop();
    it = sounds_.erase(it);
  }
}

bool SoundManager::GroupRangeSet(int32_t g, int32_t a, int32_t b) {
  if (!GroupNumberValid(g)) return false;
  SoundLockGuard guard(SoundLock());
  groups_[g].range_low = std::min(a, b);
  groups_[g].range_high = std::max(a, b);
  return true;
}

bool SoundManager::GroupContains(int32_t id, int32_t g) const {
  return GroupNumberValid(g) && groups_[g].Contains(id);
}

bool SoundManager::SilentGroupCheck(int32_t id) const {
  return std::any_of(groups_.begin(), groups_.end(),
                     [id](const SoundGroup& group) { return group.silent && group.Contains(id); });
}

bool SoundManager::AutoModeWaitCheck(int32_t id) const {
  return AutomodeSkipFlagCheck(groups_, id, kSoundAutomodeSkipWait);
}

bool SoundManager::SkipMuteCheck(int32_t id) const {
  return AutomodeSkipFlagCheck(groups_, id, kSoundAutomodeSkipMute);
}

// Jumps a running fade to its result, so that a new command starts from a settled group. Without a
// fade nothing changes, so callers need not check first.
void SoundManager::GroupFadeEndNow(SoundGroup& group) {
  if (group.fade_step == 0.0) return;
  group.fade_step = 0.0;
  group.volume = group.fade_to_silent ? group.remembered_volume : group.fade_target;
  group.silent = group.silent_after_fade;
  group.fade_to_silent = 0;
  group.fade_target = 0;
  group.silent_after_fade = 0;
}

// The regular end of a fade, also used for a fade of no time. Silence is carried by the flag and
// not by the volume: a group at 800 that fades to silence ends with volume 800 and `silent` 1,
// ready to come back at 800.
void SoundManager::GroupFadeEnd(SoundGroup& group) {
  group.volume = group.fade_to_silent ? group.remembered_volume : group.fade_target;
  group.fade_to_silent = 0;
  group.fade_step = 0.0;
  if (group.silent_after_fade) {
    group.silent = 1;
    group.silent_after_fade = 0;
  }
}

int32_t SoundManager::GroupVolumeSet(int32_t g, int32_t v) {
  if (!GroupNumberValid(g)) return kSoundVolumeMax;
  SoundLockGuard guard(SoundLock());
  // Otherwise the next tick would carry on from `v` towards the old fade's target.
  GroupFadeEndNow(groups_[g]);
  groups_[g].volume = v;
  return v;
}

int32_t SoundManager::GroupVolumeSetToFade(int32_t g, int32_t v, int32_t ms) {
  if (!GroupNumberValid(g)) return kSoundVolumeMax;
  SoundLockGuard guard(SoundLock());
  SoundGroup& group = groups_[g];
  // A silent group is not heard, so there is nothing to fade.
  if (group.silent) {
    group.volume = v;
    return v;
  }
  group.fade_target = v;
  group.remembered_volume = v;
  // Clearing both fields turns a fade to silence that is under way into a plain fade to `v`.
  group.fade_to_silent = 0;
  group.silent_after_fade = 0;
  // From 1000 to 400 over 200 ms the step below is -3 per ms.
  group.fade_position = group.volume;
  // A fade of no time is there at once.
  group.fade_step = ms > 0 ? double(v - group.volume) / ms : 0.0;
  if (group.fade_step == 0.0) group.volume = v;
  return v;
}

int32_t SoundManager::GroupVolumeGet(int32_t g) const {
  return GroupNumberValid(g) ? groups_[g].volume : kSoundVolumeMax;
}

uint8_t SoundManager::GroupSilentSet(int32_t g, int32_t on) {
  if (!GroupNumberValid(g)) return 0;
  SoundLockGuard guard(SoundLock());
  // Ending the fade may set `silent` itself, so the new value is stored after it.
  GroupFadeEndNow(groups_[g]);
  groups_[g].silent = uint8_t(on != 0);
  return groups_[g].silent;
}

uint8_t SoundManager::GroupSilentSetToFade(int32_t g, int32_t on, int32_t ms) {
  if (!GroupNumberValid(g)) return 0;
  SoundLockGuard guard(SoundLock());
  SoundGroup& group = groups_[g];
  bool fading = group.fade_step != 0.0;
  if (on == 1) {
    if (group.silent) return group.silent_after_fade;
    // A fade to silence already under way keeps the level it will return to.
    if (fading && !group.fade_to_silent) group.remembered_volume = group.fade_target;
    // A group at rest at 800 remembers 800; one on its way from 800 to 300 remembers 300.
    if (!fading) group.remembered_volume = group.volume;
    group.fade_to_silent = 1;
    group.fade_target = 0;
    group.silent_after_fade = 1;
    group.fade_position = group.volume;
    group.fade_step = ms > 0 ? -double(group.volume) / ms : 0.0;
    // Already at 0, or no time: silent now.
    if (group.fade_step == 0.0) GroupFadeEnd(group);
    return 1;
  }
  // Neither silent nor fading: there is no silence to lift.
  if (!group.silent && !fading) return group.silent_after_fade;
  // The level to come back to: the remembered one when a fade to silence is cut short, the volume
  // of a group that is silent, or else the target of the plain fade under way.
  int32_t level;
  if (group.silent) {
    level = fading && group.fade_to_silent ? group.remembered_volume : group.volume;
  } else {
    level = group.fade_to_silent ? group.remembered_volume : group.fade_target;
  }
  group.fade_target = level;
  group.fade_to_silent = 0;
  group.remembered_volume = group.volume;
  group.silent_after_fade = 0;
  // A silent group kept its volume, so the volume drops to 0 as the flag goes and the sound can
  // rise: to 800 over 400 ms is 2 per ms.
  group.volume = 0;
  group.silent = 0;
  group.fade_position = 0.0;
  group.fade_step = ms > 0 ? double(level) / ms : 0.0;
  if (group.fade_step == 0.0) group.volume = level;
  return 0;
}

uint8_t SoundManager::GroupSilentGet(int32_t g) const {
  return GroupNumberValid(g) ? groups_[g].silent : 0;
}

uint32_t SoundManager::GroupAutomodeSkipSet(int32_t g, uint32_t flags) {
  if (!GroupNumberValid(g)) return 0;
  groups_[g].automode_skip_flags = flags;
  return flags;
}

uint32_t SoundManager::GroupAutomodeSkipGet(int32_t g) const {
  return GroupNumberValid(g) ? groups_[g].automode_skip_flags : 0;
}

// The groups sit in a fixed array, so the pointer holds as long as the manager does.
SoundGroup* SoundManager::Group(int32_t g) {
  return GroupNumberValid(g) ? &groups_[g] : nullptr;
}

// A group fade leaves the sounds' own volumes as they were, so each playing sound is given the
// same volume again to let the new group level reach it. The caller holds the sound lock.
void SoundManager::SoundsUpdate() {
  for (auto& sound : sounds_) {
    if (sound->playing == 1) {
      sound->VolumeSet(sound->volume);
    } else {
      sound->Stop();
    }
  }
}

bool SoundManager::VolumesApply() {
  SoundLockGuard guard(SoundLock());
  SoundsUpdate();
  return true;
}

// The timer thread reads the restraint and the voice groups under the sound lock.
bool SoundManager::RestrainTargetSet(int32_t volume, int32_t group_a, int32_t group_b) {
  SoundLockGuard guard(SoundLock());
  restrain_volume = volume;
  restrain_group_a = group_a;
  restrain_group_b = group_b;
  return true;
}

bool SoundManager::HistorySoundGroupSet(std::span<const int32_t> groups) {
  SoundLockGuard guard(SoundLock());
  // Numbers beyond the array's size are dropped. Old entries past the new count stay but are not
  // read.
  size_t count = std::min(groups.size(), history_groups.size());
  std::copy_n(groups.begin(), count, history_groups.begin());
  history_group_count = int32_t(count);
  return true;
}

// A voice is a playing sound without loop whose id lies in a history group. The status is asked as
// well, because `playing` can still be 1 when the sound reports that it has stopped.
bool SoundManager::VoicePlays() {
  for (auto& sound : sounds_) {
    if (sound->playing != 1 || sound->loop != 0) continue;
    bool voice = false;
    for (int32_t i = 0; i < history_group_count && !voice; ++i) {
      voice = GroupContains(sound->id, history_groups[i]);
    }
    if (voice && sound->StatusGet() == kSoundStatusPlaying) return true;
  }
  return false;
}

// Compares the present volume with the wanted one, so a fade starts once and not on every tick.
// With a restrain volume of 400, a voice brings a group from 1000 down by 3 per ms, and its end
// brings it back up by 1.2 per ms. A group in mid-fade is left alone, so a voice that ends
// meanwhile counts only after that fade.
void SoundManager::RestrainStep() {
  if (restrain_volume == kSoundRestrainOff) return;
  bool voice = VoicePlays();
  for (int32_t g : {restrain_group_a, restrain_group_b}) {
    if (!GroupNumberValid(g) || groups_[g].fade_step != 0.0) continue;
    int32_t volume = groups_[g].volume;
    if (voice && volume != restrain_volume) {
      GroupVolumeSetToFade(g, restrain_volume, kSoundRestrainLowerMs);
    } else if (!voice && volume != kSoundVolumeMax) {
      GroupVolumeSetToFade(g, kSoundVolumeMax, kSoundRestrainRaiseMs);
    }
  }
}

void SoundManager::GroupFadesStep(uint32_t elapsed_ms, bool* fading) {
  for (SoundGroup& group : groups_) {
    if (group.fade_step == 0.0) continue;
    *fading = true;
    double position = FadePositionOf(group.fade_position, group.volume);
    // Arrival is checked before the move: the tick that reaches the target sets the volume, and
    // the next one ends the fade. That last tick counts as fading too, so Tick passes the final
    // state to the sounds.
    if (FadeArrived(position, group.fade_step, group.fade_target)) {
      GroupFadeEnd(group);
      continue;
    }
    group.fade_position = FadeAdvance(position, group.fade_step, elapsed_ms, group.fade_target);
    // A rise of 100 over 10000 ms moves 0.1 per 10 ms tick; the volume alone would stay at 0,
    // while the position gains 1 in about ten ticks.
    group.volume = int32_t(std::trunc(group.fade_position));
  }
}

void SoundManager::SoundFadesStep(uint32_t elapsed_ms, bool* fading) {
  for (auto& sound : sounds_) {
    if (sound->fade_step != 0.0) {
      *fading = true;
      double position = FadePositionOf(sound->fade_position, sound->volume);
      if (FadeArrived(position, sound->fade_step, sound->fade_target)) {
        // FadeFinish itself takes nothing out of the list; a delete is left to Purge.
        sound->FadeFinish();
      } else {
        sound->fade_position =
            FadeAdvance(position, sound->fade_step, elapsed_ms, sound->fade_target);
        // VolumeSet has to leave `volume` at this value, or FadePositionOf takes the difference
        // for an outside change and starts from the old volume again.
        sound->VolumeSet(int32_t(std::trunc(sound->fade_position)));
      }
    }
    if (sound->replay_pending) {
      // Lowered first, so that a request raised during PlayOnce is kept for the next tick.
      sound->replay_pending = 0;
      sound->PlayOnce();
    }
  }
}

// The restraint goes first, so that a fade it starts already moves in this tick. The sounds are
// updated last, when the groups have their new levels.
bool SoundManager::Tick(uint32_t elapsed_ms) {
  SoundLockGuard guard(SoundLock());
  RestrainStep();
  bool fading = false;
  GroupFadesStep(elapsed_ms, &fading);
  SoundFadesStep(elapsed_ms, &fading);
  if (fading) SoundsUpdate();
  return true;
}

// Tells whether a tick would find work: a voice to make room for, a restrained group still to be
// raised, a running fade or a pending replay.
bool SoundManager::TickNeeded() {
  if (restrain_volume != kSoundRestrainOff) {
    if (VoicePlays()) return true;
    for (int32_t g : {restrain_group_a, restrain_group_b}) {
      if (GroupNumberValid(g) && groups_[g].volume != kSoundVolumeMax) return true;
    }
  }
  for (const SoundGroup& group : groups_) {
    if (group.fade_step != 0.0) return true;
  }
  for (const auto& sound : sounds_) {
    if (sound->fade_step != 0.0 || sound->replay_pending) return true;
  }
  return false;
}

int32_t SoundManager::VolumeClamp(int32_t volume) {
  return std::clamp(volume, 0, kSoundVolumeMax);
}

int32_t SoundManager::CombinedVolumeGet(int32_t id) const {
  int32_t combined = kSoundVolumeMax;
  for (const SoundGroup& group : groups_) {
    // Groups that overlap multiply: two at 500 give 500 and then 250. The division drops the
    // fraction at each group.
    if (group.Contains(id)) combined = VolumeClamp(group.volume) * combined / kSoundVolumeMax;
  }
  return combined;
}

int32_t SoundManager::EffectiveVolumeGet(const SoundObject& sound, int32_t volume) const {
  if (SilentGroupCheck(sound.id)) return 0;
  // A group level of 500 and an own volume of 800 are heard at 400.
  return CombinedVolumeGet(sound.id) * VolumeClamp(volume) / kSoundVolumeMax;
}

// A slot's object is made on first use and then reloaded for later sounds.
int32_t SoundOneShotPlay(const SoundObject& sound) {
  SoundLockGuard guard(SoundLock());
  OneShotRing& ring = TheOneShotRing();
  std::unique_ptr<SoundObject>& slot = ring.sounds[ring.next];
  if (!slot) slot = SoundObjectCreate();
  // The id goes in before Load, which may depend on it, and places the copy in the same groups as
  // the numbered sound.
  slot->id = sound.id;
  slot->manager = sound.manager;
  slot->Load(sound.name);
  slot->PlayOnce();
  ring.next = (ring.next + 1) % kOneShotCount;
  return 0;
}

}  // namespace tarn
