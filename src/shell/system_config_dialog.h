#pragma once

// The start-up settings dialog "SYSTEM CONFIG" ("-systemconfig" on the command line).

#include <cstdint>

#include "platform/dialog.h"

namespace tarn {

// The dialog's working copy of four settings.
struct SystemConfigSettings {
  uint32_t renderer = 0;  // 0 GDI, 1 Direct3D
  uint8_t keep_display_mode = 0;
  uint8_t wait_vertical_blank = 0;
  uint8_t start_full_screen = 0;
};

// Control ids of the dialog (OK and Cancel are IDOK and IDCANCEL).
inline constexpr int kConfigDrawModeGroup = 1000;
inline constexpr int kConfigRendererGdi = 1001;
inline constexpr int kConfigRendererDirect3D = 1002;
inline constexpr int kConfigKeepDisplayMode = 1003;
inline constexpr int kConfigWaitVerticalBlank = 1004;
inline constexpr int kConfigStartFullScreen = 1005;
inline constexpr int kConfigDefaults = 1006;

// Its procedure; the init parameter is the SystemConfigSettings it shows and fills on OK.
intptr_t SystemConfigDialogProc(Dialog& dialog, uint32_t message, uintptr_t wparam,
                                intptr_t lparam);
// Runs the dialog modally on the working copy: 1 for OK, 2 for Cancel or closing.
intptr_t SystemConfigDialogRun(SystemConfigSettings& settings);

}  // namespace tarn
