#pragma once

// The entry function on the UI thread: single instance, configuration, the start-up settings
// dialog, the hidden ApplicationWindow, the sound and display systems, the GameThread, the
// message loop and the orderly end.

namespace tarn {

// argv[1..] as given: an optional game folder and "-systemconfig" in any letter case. Returns
// the exit code.
int WinMain(int argc, char** argv);

}  // namespace tarn
