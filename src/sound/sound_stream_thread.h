#pragma once

// The thread that refills the playing streams.

namespace tarn {

bool SoundStreamThreadStart();
void SoundStreamThreadStop();

}  // namespace tarn
