#pragma once

// MIDI music: one file at a time, played by the synthesiser in our mixer and repeated by the
// synthesiser's own loop until MidiStop. Files are plain files of the game folder, never
// archive entries. Callable from any thread: one lock guards the state.

#include <string_view>

namespace tarn {

// MidiStop, then the file from its start, looping. False (and no music) when the name leaves
// the game folder, the file cannot be read, is damaged or too large, or nothing can play it.
bool MidiPlay(std::string_view file);
bool MidiStop();
// MidiStop at shut-down.
bool MidiShutdown();

}  // namespace tarn
