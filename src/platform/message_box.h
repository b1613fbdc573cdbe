#pragma once

// Modal message boxes, callable from any thread, also while that thread holds the render lock,
// also before any window exists. Caption and text are CP932.
//
// Every box is also written to stderr as one line:
//   messagebox<TAB>CAPTION<TAB>TEXT<TAB>BUTTONS<TAB>ANSWER<TAB>ICON
// (ICON: none, error, warning, information or question).
// With no display, or when TARN_MESSAGEBOX is set, nothing blocks: each box takes the next word
// of the comma-separated TARN_MESSAGEBOX queue as its answer, or its safe default.

#include <string_view>

#include "platform/win_constants.h"

namespace tarn {

// Returns IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES or IDNO.
int MessageBoxShow(std::string_view caption, std::string_view text, MessageBoxButtons buttons,
                   MessageBoxIcon icon = MessageBoxIcon::None);

// Re-reads TARN_MESSAGEBOX as a fresh answer queue (tests change it between cases).
void MessageBoxQueueReset();

}  // namespace tarn
