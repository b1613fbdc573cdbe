/*
 * Lets the user edit a SystemConfigSettings in a dialog and writes to it only when OK is pressed.
 * SystemConfigDialogRun passes the address of the caller's settings as the dialog's init
 * parameter, and SystemConfigDialogProc gets it back through SettingsOf. WM_INITDIALOG copies the
 * settings into the controls and OK copies the controls back; until then the edits live in the
 * controls alone, so cancelling needs no undo.
 */
#include "shell/system_config_dialog.h"

#include <string_view>

#include "platform/win_constants.h"

namespace tarn {

namespace {

// "描写モード"
constexpr std::string_view kDrawModeGroupText = "\x95`\x8E\xCA\x83\x82\x81[\x83h";
// "通常（Direct3Dは使用しません）"
constexpr std::string_view kRendererGdiText =
    "\x92\xCA\x8F\xED\x81iDirect3D\x82\xCD\x8Eg\x97p\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81j";
// "Direct3Dモード"
constexpr std::string_view kRendererDirect3DText = "Direct3D\x83\x82\x81[\x83h";
// "フルスクリーンモード時に解像度を変更しない(3Dモード時のみ使用)"
constexpr std::string_view kKeepDisplayModeText =
    "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93\x83\x82\x81[\x83h\x8E\x9E\x82\xC9\x89\xF0\x91"
    "\x9C\x93x\x82\xF0\x95\xCF\x8DX\x82\xB5\x82\xC8\x82\xA2(3D\x83\x82\x81[\x83h\x8E\x9E\x82\xCC"
    "\x82\xDD\x8Eg\x97p)";
// "垂直同期を待って描写する"
constexpr std::string_view kWaitVerticalBlankText =
    "\x90\x82\x92\xBC\x93\xAF\x8A\xFA\x82\xF0\x91\xD2\x82\xC1\x82\xC4\x95`\x8E\xCA\x82\xB7\x82"
    "\xE9";
// "フルスクリーンにて起動する"
constexpr std::string_view kStartFullScreenText =
    "\x83t\x83\x8B\x83X\x83N\x83\x8A\x81[\x83\x93\x82\xC9\x82\xC4\x8BN\x93\xAE\x82\xB7\x82\xE9";
// "既定値に戻す"
constexpr std::string_view kDefaultsText = "\x8A\xF9\x92\xE8\x92l\x82\xC9\x96\xDF\x82\xB7";
// "キャンセル"
constexpr std::string_view kCancelText = "\x83L\x83\x83\x83\x93\x83Z\x83\x8B";

// Every control gets this number; with only two radio buttons in the dialog, one group is enough.
constexpr int kRadioGroup = 1;

// Positions are relative to the dialog, not to the group box. The box covers y 10 to 90, so the
// radio buttons at 34 to 54 and 60 to 80 lie inside it; a taller row or a third button would need
// a higher box and everything below moved down.
DialogTemplate SystemConfigTemplate() {
  DialogTemplate dialog_template;
  dialog_template.caption = "SYSTEM CONFIG";
  dialog_template.width = 520;
  dialog_template.height = 250;
  auto add = [&](int id, DialogControlKind kind, std::string_view text, int32_t x, int32_t y,
                 int32_t width, int32_t height) {
    // The text is copied into a string that the template owns; its bytes stay CP932.
    dialog_template.controls.push_back(
        {id, kind, std::string(text), x, y, width, height, kRadioGroup});
  };
  add(kConfigDrawModeGroup, DialogControlKind::Group, kDrawModeGroupText, 10, 10, 500, 80);
  add(kConfigRendererGdi, DialogControlKind::Radio, kRendererGdiText, 24, 34, 400, 20);
  add(kConfigRendererDirect3D, DialogControlKind::Radio, kRendererDirect3DText, 24, 60, 400, 20);
  add(kConfigKeepDisplayMode, DialogControlKind::Check, kKeepDisplayModeText, 16, 104, 490, 20);
  add(kConfigWaitVerticalBlank, DialogControlKind::Check, kWaitVerticalBlankText, 16, 132, 430, 20);
  add(kConfigStartFullScreen, DialogControlKind::Check, kStartFullScreenText, 16, 160, 490, 20);
  add(kConfigDefaults, DialogControlKind::Button, kDefaultsText, 10, 206, 130, 28);
  add(IDOK, DialogControlKind::Button, "OK", 280, 206, 110, 28);
  add(IDCANCEL, DialogControlKind::Button, kCancelText, 400, 206, 110, 28);
  return dialog_template;
}

int CheckState(bool on) {
  return on ? BST_CHECKED : BST_UNCHECKED;
}

// Valid only for a dialog started by SystemConfigDialogRun, whose init parameter is the address of
// a SystemConfigSettings. The reference leads to the caller's own object, so writing through it
// changes the result directly.
SystemConfigSettings& SettingsOf(Dialog& dialog) {
  return *reinterpret_cast<SystemConfigSettings*>(DialogInitParamGet(dialog));
}

// A renderer other than 0 or 1 leaves both radio buttons unchecked.
void SettingsShow(Dialog& dialog, const SystemConfigSettings& settings) {
  DialogButtonCheck(dialog, kConfigRendererGdi, CheckState(settings.renderer == 0));
  DialogButtonCheck(dialog, kConfigRendererDirect3D, CheckState(settings.renderer == 1));
  DialogButtonCheck(dialog, kConfigKeepDisplayMode, CheckState(settings.keep_display_mode != 0));
  DialogButtonCheck(dialog, kConfigWaitVerticalBlank,
                    CheckState(settings.wait_vertical_blank != 0));
  DialogButtonCheck(dialog, kConfigStartFullScreen, CheckState(settings.start_full_screen != 0));
}

void SettingsRead(Dialog& dialog, SystemConfigSettings& settings) {
  auto checked = [&](int id) { return DialogButtonChecked(dialog, id) == BST_CHECKED; };
  // With neither radio button checked the old renderer value stays, so a 2 that SettingsShow could
  // not display survives OK unless the user picks a button.
  if (checked(kConfigRendererGdi)) settings.renderer = 0;
  if (checked(kConfigRendererDirect3D)) settings.renderer = 1;
  // The check boxes are written back as exactly 0 or 1: a stored 5 is shown as checked and returns
  // as 1.
  settings.keep_display_mode = checked(kConfigKeepDisplayMode) ? 1 : 0;
  settings.wait_vertical_blank = checked(kConfigWaitVerticalBlank) ? 1 : 0;
  settings.start_full_screen = checked(kConfigStartFullScreen) ? 1 : 0;
}

}  // namespace

// Returns 1 for the messages and commands it handles and 0 for the rest.
intptr_t SystemConfigDialogProc(Dialog& dialog, uint32_t message, uintptr_t wparam, intptr_t) {
  switch (message) {
    case WM_INITDIALOG:
      SettingsShow(dialog, SettingsOf(dialog));
      return 1;
    case WM_CLOSE:
      // Closing the window counts as Cancel, so the settings remain as they were.
      DialogEnd(dialog, IDCANCEL);
      return 1;
    case WM_COMMAND:
      // The control's id is in the low word; the high word is ignored, so 0x00010002 still means
      // IDCANCEL.
      switch (LowWord(uint32_t(wparam))) {
        case IDOK:
          // The controls are read before the dialog is ended.
          SettingsRead(dialog, SettingsOf(dialog));
          DialogEnd(dialog, IDOK);
          return 1;
        case IDCANCEL:
          DialogEnd(dialog, IDCANCEL);
          return 1;
        case kConfigDefaults:
          // The start-in-full-screen box is not one of the defaults.
          DialogButtonCheck(dialog, kConfigRendererGdi, BST_CHECKED);
          // Both radio buttons are set explicitly, so exactly one is checked whatever the pair
          // showed before. Only the controls change here: Cancel afterwards still keeps the old
          // settings, and OK stores renderer 0 with the two check boxes below off.
          DialogButtonCheck(dialog, kConfigRendererDirect3D, BST_UNCHECKED);
          DialogButtonCheck(dialog, kConfigKeepDisplayMode, BST_UNCHECKED);
          DialogButtonCheck(dialog, kConfigWaitVerticalBlank, BST_UNCHECKED);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

intptr_t SystemConfigDialogRun(SystemConfigSettings& settings) {
  // Built on the first call and kept for later ones; it holds no settings, so it can be shared
  // between calls.
  static const DialogTemplate dialog_template = SystemConfigTemplate();
  // The address travels as an integer and SettingsOf casts it back, so both casts must name the
  // same type.
  return DialogRun(dialog_template, SystemConfigDialogProc, reinterpret_cast<intptr_t>(&settings));
}

}  // namespace tarn
