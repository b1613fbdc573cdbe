#pragma once

// The save-file dialog: the reader chooses where a file goes, inside the game folder. It is
// drawn over its owner window and is modal on the UI thread.
//
// Test seam: when TARN_DIALOG is set, or nothing can be shown, the next word of that queue
// answers: "name=FILE" chooses FILE (a UTF-8 name, checked as a typed one), anything else, or
// no word, cancels. Every dialog writes "dialog<TAB>TITLE<TAB>1" (chosen) or "...<TAB>0".

#include <string>

#include "platform/window_system.h"

namespace tarn {

struct SaveFileDialogRecord {
  WindowHandle owner = kNoWindow;
  std::string title;      // CP932
  std::string file_name;  // CP932: the name it starts with, and the name chosen
  // Yes/No before an existing file is chosen.
  bool overwrite_prompt = true;
  // A read-only file is refused.
  bool no_read_only_return = true;
  // The chosen file's host path inside the game folder.
  std::string host_path;
};

// UI thread. True when a name was chosen; false when cancelled. A name without a CP932 form or
// one leaving the game folder is never chosen.
bool SaveFileDialogRun(SaveFileDialogRecord& record);

}  // namespace tarn
