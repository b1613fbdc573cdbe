#pragma once

// Modal dialogs built from a template of controls, shown with ImGui in a window of their own.
// The dialog procedure receives WM_INITDIALOG, WM_COMMAND (low word: the control id) and
// WM_CLOSE, as from the system's dialog manager; radio buttons and check boxes change their
// state by themselves before their WM_COMMAND. A trackbar that moves (dragged, or Page Up and
// Page Down by its page while it has the focus) sends WM_HSCROLL: first parameter
// MakeLong(scroll code, position), second the control id. Escape is IDCANCEL and Enter IDOK.
//
// Test seam: when the environment variable TARN_DIALOG is set, or there is no display, nothing
// is shown: each dialog takes the next words of the comma-separated TARN_DIALOG queue as the
// controls clicked in turn (a control id, "ID=VALUE" to move a trackbar, or "close"); when the
// words run out, the dialog is closed. Every dialog writes "dialog<TAB>CAPTION<TAB>RESULT" to
// stderr when it ends.

#include <cstdint>
#include <string>
#include <vector>

namespace tarn {

class Dialog;

enum class DialogControlKind { Group, Radio, Check, Button, Static, Trackbar };

struct DialogControl {
  int id = 0;
  DialogControlKind kind = DialogControlKind::Button;
  std::string text;  // CP932
  int32_t x = 0, y = 0, width = 0, height = 0;
  // Radio buttons of one number are one group.
  int group = 0;
};

struct DialogTemplate {
  std::string caption;  // CP932
  int32_t width = 0, height = 0;
  std::vector<DialogControl> controls;
};

using DialogProcedure = intptr_t (*)(Dialog& dialog, uint32_t message, uintptr_t wparam,
                                     intptr_t lparam);

// UI thread. WM_INITDIALOG carries init_param as lParam. Returns the result given to
// DialogEnd, or -1 when the dialog could not be shown.
intptr_t DialogRun(const DialogTemplate& dialog_template, DialogProcedure procedure,
                   intptr_t init_param);
void DialogEnd(Dialog& dialog, intptr_t result);
// BST_CHECKED or BST_UNCHECKED.
void DialogButtonCheck(Dialog& dialog, int control_id, int state);
int DialogButtonChecked(Dialog& dialog, int control_id);
// A trackbar's range, page (the Page keys' step) and tick interval; the position is clamped.
void DialogTrackbarSetup(Dialog& dialog, int control_id, int32_t minimum, int32_t maximum,
                         int32_t page, int32_t tick_frequency);
void DialogTrackbarPositionSet(Dialog& dialog, int control_id, int32_t position);
int32_t DialogTrackbarPositionGet(Dialog& dialog, int control_id);
// Any thread, while the dialog runs: the message reaches the procedure on the dialog's thread.
void DialogMessagePost(Dialog& dialog, uint32_t message, uintptr_t wparam, intptr_t lparam);
// init_param of DialogRun.
intptr_t DialogInitParamGet(Dialog& dialog);

// Re-reads TARN_DIALOG as a fresh queue (tests change it between cases).
void DialogQueueReset();

}  // namespace tarn
