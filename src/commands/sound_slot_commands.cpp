/*
 * Carries out the script commands on numbered sounds and on sound groups, through the context's
 * sound manager. A command finds its sound by number, or deletes and makes the slot again when a
 * new file goes in. Fades are only started here: a timer carries them out under the sound lock, so
 * the code that starts one or polls its flags takes that lock too. Silenced numbers are not
 * played, and sounds played once may also be muted while the reader skips. The group commands for
 * volume, silence and automode flags pass their arguments to the manager and answer with a value.
 */
#include "commands/sound_slot_commands.h"

#include <algorithm>
#include <thread>

#include "interaction/reading_mode.h"
#include "platform/sync.h"
#include "platform/window_system.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/sound_lock.h"
#include "sound/sound_manager.h"
#include "sound/sound_object.h"
#include "sound/sound_silenced.h"

namespace tarn {

namespace {

constexpr int32_t kDefaultFadeMs = 1000;
constexpr int32_t kStopAllFadeMs = 500;
constexpr int32_t kVoiceCutFadeMs = 100;
constexpr uint32_t kReplaceWaitMs = 100;
// Used twice: as the polling step of CommandSoundPlayWait and as the grace StopAfterFade allows
// beyond the fade's own length.
constexpr uint32_t kPollMs = 100;
constexpr uint32_t kStopFadePollMs = 10;

// The fallback serves only a missing argument, not a given 0: a fade command called with (3) takes
// 1000 ms, with (3, 0) it takes none.
int32_t IntegerAt(ScriptArguments arguments, size_t i, int32_t fallback = 0) {
  return i < arguments.size() ? arguments[i].IntegerGet() : fallback;
}

// Both a missing argument and one without text give "", so the callers that build a std::string
// from it never start from a null pointer.
const char* TextAt(ScriptArguments arguments, size_t i) {
  const char* text = i < arguments.size() ? arguments[i].TextGet() : nullptr;
  return text != nullptr ? text : "";
}

// What the group commands for volume, silence and automode flags answer on a wrong number of
// arguments; the other commands return a null pointer there.
std::unique_ptr<ScriptValue> NoneValue() {
  return std::make_unique<ScriptValue>();
}

// A fade time below 0 would step away from its target for ever: it is none.
int32_t FadeMs(int32_t ms) {
  return std::max(ms, 0);
}

// The result may be null. Code that sleeps looks the number up again afterwards instead of keeping
// the pointer, as the sound may have gone by then.
SoundObject* Find(ScriptContext& context, int32_t n) {
  return context.sound_manager.SoundFind(n);
}

// Deleted and made again under the sound lock; the new, empty slot.
SoundObject* SlotRenew(ScriptContext& context, int32_t n) {
  // One lock spans both steps, so no other holder of it finds the slot missing in between. A
  // pointer found before this call must not be used after it.
  SoundLockGuard guard(SoundLock());
  context.sound_manager.SoundDelete(n);
  return context.sound_manager.SoundCreate(n);
}

bool SkipConditionHolds(const ScriptContext& context) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  if (context.forced_skip != 0 || environment.skip_mode != 0) return true;
  // Read skip counts only on text already read: with read_skip_mode 1 and read_mark 0 the decision
  // falls to the keys.
  if (environment.read_skip_mode != 0 && context.read_mark != 0) return true;
  const WindowHandle window = GameWindowGet().handle;
  // A held skip key counts only while the game window exists and has the focus, so keys meant for
  // another program skip nothing.
  return window != kNoWindow && WindowHasFocus(window) && KeyListDown(environment.KeyInSkipKeys);
}

bool Muted(ScriptContext& context, int32_t n) {
  // A silenced number is mute whatever the reader does. Otherwise three things must hold together:
  // the current frame allows skipping, the manager counts this number among those muted by a skip,
  // and a skip is under way. The key state comes last, so it is asked for only when the rest
  // already holds.
  if (SoundSilenced(n)) return true;
  const ScriptFrame* frame = context.current_frame;
  const bool may_skip = frame != nullptr && frame->wait_skip_policy != 0;
  return may_skip && context.sound_manager.SkipMuteCheck(n) && SkipConditionHolds(context);
}

// The first voice after a click wait cuts the voices of the page before.
void VoicesCut(ScriptContext& context, int32_t n) {
  SoundManager& manager = context.sound_manager;
  // A sound that fails the manager's check leaves wait_passed at 1, so an effect played first does
  // not use up the cut that the next voice should make.
  if (!manager.AutoModeWaitCheck(n) || context.wait_passed != 1) return;
  {
    SoundLockGuard guard(SoundLock());
    for (const auto& sound : manager.Sounds()) {
      // Looping sounds are spared; only sounds played once, and passing the same check as the new
      // voice, fade to 0 within 100 ms.
      if (sound->playing == 1 && sound->loop == 0 && manager.AutoModeWaitCheck(sound->id)) {
        sound->FadeStart(0, kVoiceCutFadeMs, SoundFadeEnd::Stop);
      }
    }
  }
  // Cleared so that a second voice on the same page does not cut the first.
  context.wait_passed = 0;
}

void VoiceTextRecord(ScriptContext& context, int32_t n, const std::string& file) {
  const ScriptFrame* frame = context.current_frame;
  // Voices played by system scripts are left out of the pending text.
  if (frame != nullptr && frame->system_script != 0) return;
  // The stored count is held to the array's size, so the loop cannot read past its end.
  const int32_t count = std::min<int32_t>(context.history_voice_group_count,
                                          int32_t(context.history_voice_groups.size()));
  for (int32_t i = 0; i < count; ++i) {
    if (!context.sound_manager.GroupContains(n, context.history_voice_groups[size_t(i)])) continue;
    // Several voices share one string, split by tabs: with "a" pending, file "b" gives "a", a tab,
    // then "b". The return after the first matching group keeps a sound that is in two history
    // groups from being recorded twice.
    if (!context.pending_voice_text.empty()) context.pending_voice_text += '\t';
    context.pending_voice_text += file;
    return;
  }
}

void SoundPlayWithFile(ScriptContext& context, int32_t n, const std::string& file) {
  // The order matters: the cut of the old voices comes first, then the slot's former sound is
  // stopped, and only then is the slot made anew.
  VoicesCut(context, n);
  if (SoundObject* old = Find(context, n)) {
    bool heard;
    {
      // The lock covers just this look at the old sound. It is released before the sleep, so the
      // timer can go on with running fades.
      SoundLockGuard guard(SoundLock());
      heard = old->playing == 1 && old->StatusGet() != kSoundStatusStopped;
    }
    // A sound still heard is let go on for a moment before it is replaced.
    if (heard) Sleep(kReplaceWaitMs);
    // Looked up again, because the sound may have been deleted during the sleep.
    if (SoundObject* still = Find(context, n)) still->Stop();
  }
  // Decided after the wait, so a skip that began during those 100 ms still mutes the new sound.
  const bool muted = Muted(context, n);
  SoundObject* sound = SlotRenew(context, n);
  if (sound != nullptr) {
    if (muted) {
      // A muted sound is neither loaded nor started, but its slot exists and carries the file's
      // name.
      sound->NameSet(file);
    } else {
      sound->Load(file);
      sound->Play(false);
    }
  }
  // Recorded whether or not the sound was muted, so a voice that was skipped over still reaches
  // the pending voice text.
  VoiceTextRecord(context, n, file);
}

// The fade that the timer carries out and ends with `end`; 0 ms ends at once.
void FadeOutStart(ScriptContext& context, int32_t n, int32_t ms, SoundFadeEnd end) {
  // Does not wait for the fade: the script goes on while the sound dies away. StopAfterFade is the
  // blocking counterpart.
  SoundObject* sound = Find(context, n);
  if (sound == nullptr) return;
  if (ms == 0) {
    sound->Stop();
    return;
  }
  SoundLockGuard guard(SoundLock());
  sound->FadeStart(0, ms, end);
}

// A blocking fade out that a quit or the window's closing cuts short: shut-down never waits
// out a long fade.
void StopAfterFade(ScriptContext& context, int32_t n, int32_t ms) {
  {
    // Lookup and start of the fade share one lock, so the timer cannot remove the sound in
    // between. The time must not be negative, since the limit below converts it to unsigned;
    // CommandSoundStop passes it through FadeMs first.
    SoundLockGuard guard(SoundLock());
    SoundObject* sound = Find(context, n);
    if (sound == nullptr) return;
    sound->FadeStart(0, ms, SoundFadeEnd::Stop);
  }
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // The elapsed time is an unsigned difference, which stays right when the tick counter wraps:
  // from 0xFFFFFFF0 to 0x10 makes 32 ms.
  const uint32_t start = TickCountGet();
  for (;;) {
    {
      // The timer ends the fade: its flags are read under the lock it writes them with.
      SoundLockGuard guard(SoundLock());
      SoundObject* sound = Find(context, n);
      // The wait is over when the sound has gone, when its fade no longer has a stop to make, or
      // when it has ceased to play.
      if (sound == nullptr || sound->stop_after_fade == 0 || sound->playing == 0) return;
      // Besides a quit or closing, a time limit ends the wait: a 1000 ms fade that is still
      // unfinished after more than 1100 ms is stopped by force.
      if (environment.quit_request != 0 || environment.closing_request != 0 ||
          TickCountGet() - start > uint32_t(ms) + kPollMs) {
        sound->Stop();
        return;
      }
    }
    // Slept without the lock; holding it here would keep the timer from ever moving the fade on.
    Sleep(kStopFadePollMs);
  }
}

}  // namespace

// Replaces whatever the slot held and loads the file without starting it; CommandSoundPlay with
// the number alone plays it afterwards.
std::unique_ptr<ScriptValue> CommandSoundLoad(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  if (SoundObject* sound = SlotRenew(context, IntegerAt(arguments, 0))) {
    sound->Load(TextAt(arguments, 1));
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundLoadStream(ScriptContext& context,
                                                    ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  SoundObject* sound = SlotRenew(context, IntegerAt(arguments, 0));
  if (sound == nullptr) return nullptr;
  const char* file = TextAt(arguments, 1);
  // If the stream cannot be set up, the file is loaded the ordinary way into the same slot. The
  // third argument is 0 when left out.
  if (!sound->LoadStream(file, IntegerAt(arguments, 2))) sound->Load(file);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundDelete(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  // Locked so that the timer is not at work on the sound while it is deleted.
  SoundLockGuard guard(SoundLock());
  context.sound_manager.SoundDelete(IntegerAt(arguments, 0));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundPlay(ScriptContext& context, ScriptArguments arguments) {
  const int32_t n = IntegerAt(arguments, 0);
  // With the number alone the sound already in the slot is played, and a muted one is simply not
  // started. With a file the slot is replaced. Any other number of arguments does nothing.
  if (arguments.size() == 1) {
    SoundObject* sound = Find(context, n);
    if (sound != nullptr && !Muted(context, n)) sound->Play(false);
  } else if (arguments.size() == 2) {
    SoundPlayWithFile(context, n, TextAt(arguments, 1));
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundPlayOneOnly(ScriptContext& context,
                                                     ScriptArguments arguments) {
  CommandSoundPlay(context, arguments);
  if (arguments.empty()) return nullptr;
  // The mark is set after playing and on a fresh lookup, because playing with a file makes a new
  // object; a mark put on the old one would be lost with it.
  SoundLockGuard guard(SoundLock());
  if (SoundObject* sound = Find(context, IntegerAt(arguments, 0))) sound->delete_when_ended = 1;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundPlayLoop(ScriptContext& context,
                                                  ScriptArguments arguments) {
  // Loops take no notice of the reader's skipping: only a silenced number keeps them quiet. They
  // neither cut earlier voices nor enter the pending voice text.
  const int32_t n = IntegerAt(arguments, 0);
  if (arguments.size() == 1) {
    SoundObject* sound = Find(context, n);
    if (sound != nullptr && !SoundSilenced(n)) sound->Play(true);
  } else if (arguments.size() == 2) {
    SoundObject* sound = SlotRenew(context, n);
    if (sound == nullptr) return nullptr;
    // Loaded even for a silenced number, so a later call with the number alone can start it once
    // the silence is lifted.
    sound->Load(TextAt(arguments, 1));
    if (!SoundSilenced(n)) sound->Play(true);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundStop(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  const int32_t n = IntegerAt(arguments, 0);
  SoundObject* sound = Find(context, n);
  if (sound == nullptr) return nullptr;
  // While waits are being skipped the sound ends at once, without its fade, so this command does
  // not hold the skip up.
  if (WaitSkipCheck(context)) {
    sound->Stop();
    return nullptr;
  }
  // Without a time the fade takes 1000 ms; a negative time becomes 0 and stops the sound directly.
  // Any other time blocks the script until the fade is over.
  const int32_t ms = arguments.size() >= 2 ? FadeMs(IntegerAt(arguments, 1)) : kDefaultFadeMs;
  if (ms == 0) {
    sound->Stop();
  } else {
    StopAfterFade(context, n, ms);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundStopToFade(ScriptContext& context,
                                                    ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  FadeOutStart(context, IntegerAt(arguments, 0), FadeMs(IntegerAt(arguments, 1, kDefaultFadeMs)),
               SoundFadeEnd::Stop);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundDeleteToFade(ScriptContext& context,
                                                      ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  // The slot itself goes when the fade has run out, so the number has no sound from then on.
  FadeOutStart(context, IntegerAt(arguments, 0), FadeMs(IntegerAt(arguments, 1, kDefaultFadeMs)),
               SoundFadeEnd::Delete);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundStopALL(ScriptContext& context, ScriptArguments) {
  // Held over the whole walk, since the timer works on the same sounds. Looping sounds fade as
  // well here, unlike in VoicesCut, and the command returns without waiting for the 500 ms to
  // pass.
  SoundLockGuard guard(SoundLock());
  for (const auto& sound : context.sound_manager.Sounds()) {
    if (sound->playing == 1) sound->FadeStart(0, kStopAllFadeMs, SoundFadeEnd::Stop);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundPlayWait(ScriptContext& context,
                                                  ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  const int32_t n = IntegerAt(arguments, 0);
  SoundObject* sound = Find(context, n);
  // A looping sound has no end to wait for, so it returns at once, as does one that is not
  // playing.
  if (sound == nullptr || sound->loop != 0 || sound->StatusGet() != kSoundStatusPlaying) {
    return nullptr;
  }
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // Four things end the wait: a system request, a skip, the end of the sound, or its slot being
  // gone. With a poll every 100 ms the script may go on that much after the sound has ended.
  while (!SystemRequestPending(environment) && !WaitSkipCheck(context)) {
    sound = Find(context, n);
    if (sound == nullptr || sound->StatusGet() != kSoundStatusPlaying) break;
    Sleep(kPollMs);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundLoopSet(ScriptContext& context,
                                                 ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  SoundLockGuard guard(SoundLock());
  if (SoundObject* sound = Find(context, IntegerAt(arguments, 0))) {
    // Any nonzero argument is stored as 1. A looping sound is passed over by CommandSoundPlayWait
    // and VoicesCut.
    sound->loop = IntegerAt(arguments, 1) != 0 ? 1 : 0;
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundLoopGet(ScriptContext& context,
                                                 ScriptArguments arguments) {
  // Without an argument, or with no sound under the number, the answer is 0, the same as for a
  // sound that does not loop.
  const SoundObject* sound = arguments.empty() ? nullptr : Find(context, IntegerAt(arguments, 0));
  return ScriptValueInteger(sound != nullptr && sound->loop != 0 ? 1 : 0);
}

std::unique_ptr<ScriptValue> CommandSoundVolume(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  SoundLockGuard guard(SoundLock());  // a fade may be moving the volume
  SoundObject* sound = Find(context, IntegerAt(arguments, 0));
  if (sound == nullptr) return nullptr;
  // Without a volume the sound's own is applied again, through the groups as they are now.
  sound->VolumeSet(arguments.size() >= 2 ? IntegerAt(arguments, 1) : sound->volume);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundVolumeToFade(ScriptContext& context,
                                                      ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  {
    SoundLockGuard guard(SoundLock());
    SoundObject* sound = Find(context, IntegerAt(arguments, 0));
    if (sound == nullptr) return nullptr;
    // With SoundFadeEnd::None the sound is neither stopped nor deleted at the target, even if that
    // is 0.
    sound->FadeStart(IntegerAt(arguments, 1), FadeMs(IntegerAt(arguments, 2, kDefaultFadeMs)),
                     SoundFadeEnd::None);
  }
  // Placed after the lock's scope, so a thread waiting for the sound lock can take it now.
  std::this_thread::yield();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundPlayCheck(ScriptContext& context,
                                                   ScriptArguments arguments) {
  SoundObject* sound = arguments.empty() ? nullptr : Find(context, IntegerAt(arguments, 0));
  // The status is given as its plain number; a missing sound also answers 0.
  return ScriptValueInteger(sound != nullptr ? int32_t(sound->StatusGet()) : 0);
}

std::unique_ptr<ScriptValue> CommandSoundSilentSet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() < 2) return nullptr;
  // Silence belongs to the number and not to a sound object, so no lookup is made and the slot may
  // still be empty.
  SoundSilencedSet(IntegerAt(arguments, 0), IntegerAt(arguments, 1) != 0);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundSilentGet(ScriptContext&, ScriptArguments arguments) {
  // The test for an argument comes first; without it IntegerAt would give 0 and the answer would
  // be that of number 0.
  return ScriptValueInteger(!arguments.empty() && SoundSilenced(IntegerAt(arguments, 0)) ? 1 : 0);
}

std::unique_ptr<ScriptValue> CommandSoundGroupSet(ScriptContext& context,
                                                  ScriptArguments arguments) {
  if (arguments.size() < 3) return nullptr;
  context.sound_manager.GroupRangeSet(IntegerAt(arguments, 0), IntegerAt(arguments, 1),
                                      IntegerAt(arguments, 2));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandSoundGroupVolumeSet(ScriptContext& context,
                                                        ScriptArguments arguments) {
  SoundManager& manager = context.sound_manager;
  const int32_t g = IntegerAt(arguments, 0);
  // With the group alone this command acts as the getter and changes nothing.
  if (arguments.size() == 1) return ScriptValueInteger(manager.GroupVolumeGet(g));
  if (arguments.size() != 2) return NoneValue();
  const int32_t set = manager.GroupVolumeSet(g, IntegerAt(arguments, 1));
  // Applied at once, so sounds that exist already follow the new group volume; the answer is the
  // value the manager gave back.
  manager.VolumesApply();
  return ScriptValueInteger(set);
}

std::unique_ptr<ScriptValue> CommandSoundGroupVolumeSetToFade(ScriptContext& context,
                                                              ScriptArguments arguments) {
  SoundManager& manager = context.sound_manager;
  if (arguments.empty()) return NoneValue();
  const int32_t g = IntegerAt(arguments, 0);
  if (arguments.size() == 1) return ScriptValueInteger(manager.GroupVolumeGet(g));
  // Nothing is applied here, unlike in the direct setter: the manager receives the fade time along
  // with the target.
  return ScriptValueInteger(manager.GroupVolumeSetToFade(
      g, IntegerAt(arguments, 1), FadeMs(IntegerAt(arguments, 2, kDefaultFadeMs))));
}

std::unique_ptr<ScriptValue> CommandSoundGroupVolumeGet(ScriptContext& context,
                                                        ScriptArguments arguments) {
  if (arguments.size() != 1) return NoneValue();
  return ScriptValueInteger(context.sound_manager.GroupVolumeGet(IntegerAt(arguments, 0)));
}

std::unique_ptr<ScriptValue> CommandSoundGroupSilentSet(ScriptContext& context,
                                                        ScriptArguments arguments) {
  SoundManager& manager = context.sound_manager;
  const int32_t g = IntegerAt(arguments, 0);
  if (arguments.size() == 1) return ScriptValueInteger(manager.GroupSilentGet(g) != 0 ? 1 : 0);
  if (arguments.size() != 2) return NoneValue();
  // Only exactly 1 silences a group; 2 or -1 lifts the silence, whereas CommandSoundSilentSet
  // takes any nonzero value as silence.
  manager.GroupSilentSet(g, IntegerAt(arguments, 1) == 1 ? 1 : 0);
  manager.VolumesApply();
  return ScriptValueInteger(manager.GroupSilentGet(g) != 0 ? 1 : 0);
}

std::unique_ptr<ScriptValue> CommandSoundGroupSilentSetToFade(ScriptContext& context,
                                                              ScriptArguments arguments) {
  SoundManager& manager = context.sound_manager;
  if (arguments.empty()) return NoneValue();
  const int32_t g = IntegerAt(arguments, 0);
  if (arguments.size() == 1) return ScriptValueInteger(manager.GroupSilentGet(g) != 0 ? 1 : 0);
  // The answer comes from what the fade call returned, not from a reading of the group's silence
  // as in the direct setter.
  const uint8_t fading = manager.GroupSilentSetToFade(
      g, IntegerAt(arguments, 1) == 1 ? 1 : 0, FadeMs(IntegerAt(arguments, 2, kDefaultFadeMs)));
  return ScriptValueInteger(fading != 0 ? 1 : 0);
}

std::unique_ptr<ScriptValue> CommandSoundGroupSilentGet(ScriptContext& context,
                                                        ScriptArguments arguments) {
  if (arguments.size() != 1) return NoneValue();
  return ScriptValueInteger(context.sound_manager.GroupSilentGet(IntegerAt(arguments, 0)) != 0);
}

std::unique_ptr<ScriptValue> CommandSoundGroupAutomodeSkipSet(ScriptContext& context,
                                                              ScriptArguments arguments) {
  SoundManager& manager = context.sound_manager;
  const int32_t g = IntegerAt(arguments, 0);
  if (arguments.size() == 1) return ScriptValueInteger(int32_t(manager.GroupAutomodeSkipGet(g)));
  if (arguments.size() != 2) return NoneValue();
  // The flags travel as 32 bits: a script's -1 becomes 0xFFFFFFFF, and the casts on the way back
  // make it -1 again.
  const uint32_t flags = manager.GroupAutomodeSkipSet(g, uint32_t(IntegerAt(arguments, 1)));
  manager.VolumesApply();
  return ScriptValueInteger(int32_t(flags));
}

std::unique_ptr<ScriptValue> CommandSoundGroupAutomodeSkipGet(ScriptContext& context,
                                                              ScriptArguments arguments) {
  if (arguments.size() != 1) return NoneValue();
  return ScriptValueInteger(
      int32_t(context.sound_manager.GroupAutomodeSkipGet(IntegerAt(arguments, 0))));
}

std::unique_ptr<ScriptValue> CommandSoundGroupRestrainTarget(ScriptContext& context,
                                                             ScriptArguments arguments) {
  if (arguments.size() != 2 && arguments.size() != 3) return nullptr;
  // Without a third argument kSoundGroupCount is passed in its place. Counts other than 2 and 3
  // change nothing.
  context.sound_manager.RestrainTargetSet(IntegerAt(arguments, 0), IntegerAt(arguments, 1),
                                          IntegerAt(arguments, 2, kSoundGroupCount));
  return nullptr;
}

}  // namespace tarn
