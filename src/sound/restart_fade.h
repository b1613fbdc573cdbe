#pragma once

// Ending every sound of the context when the game returns to its title.

namespace tarn {

struct ScriptContext;

// Under the sound lock: every sound fades to volume 0 over 500 ms and is deleted after it.
void SoundManagerFadeOutAll(ScriptContext& context);
// Under the sound lock: deletes every sound, always the first of the list until it is empty.
void SoundManagerDeleteAll(ScriptContext& context);

}  // namespace tarn
