/*
 * Walks a manager's sound list under the sound lock to end its sounds, gradually or at once. The
 * fade only marks sounds for deletion; SoundManager::Purge takes them out later.
 */
#include "sound/restart_fade.h"

#include "script/script_context.h"
#include "sound/sound_lock.h"

namespace tarn {

namespace {

constexpr int32_t kRestartFadeMs = 500;

}  // namespace

void SoundManagerFadeOutAll(ScriptContext& context) {
  SoundLockGuard guard(SoundLock());
  for (const auto& sound : context.sound_manager.Sounds()) {
    sound->FadeStart(0, kRestartFadeMs, SoundFadeEnd::Delete);
  }
}

// SoundDelete erases the list entry, so the front is read anew each time instead of iterating.
void SoundManagerDeleteAll(ScriptContext& context) {
  SoundLockGuard guard(SoundLock());
  SoundManager& manager = context.sound_manager;
  while (!manager.Sounds().empty()) manager.SoundDelete(manager.Sounds().front()->id);
}

}  // namespace tarn
