#pragma once

// The volume dialog: two trackbars (0 to 1000) over the mixer's wave-output and CD-audio lines.

#include <cstdint>

namespace tarn {

class Dialog;

inline constexpr int kVolumeDialogWaveTrackbar = 1001;
inline constexpr int kVolumeDialogCdTrackbar = 1002;

// Modal, on the UI thread; answers the dialog's result.
intptr_t VolumeDialogRun();
intptr_t VolumeDialogProc(Dialog& dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);

}  // namespace tarn
