/*
 * Shows a modal dialog whose trackbars write straight to two mixer lines. VolumeDialogRun keeps
 * both lines on its stack and hands their address to the dialog, and VolumeDialogProc fetches them
 * from there on every message. Initialisation opens the lines and reads their volumes, a scroll
 * writes one volume, and a change reported by the mixer reads both back. OK and the close box both
 * close the lines before the dialog ends.
 */
#include "sound/volume_dialog.h"

#include "platform/dialog.h"
#include "platform/win_constants.h"
#include "sound/mixer_line.h"

namespace tarn {

namespace {

// Dialog units of the resource, doubled into pixels.
constexpr int32_t kUnit = 2;
// Trackbar positions go to and from the mixer lines unconverted, so this must stay the full scale
// of a line's volume.
constexpr int32_t kTrackbarMax = 1000;
constexpr int32_t kTrackbarPage = 100;
constexpr int32_t kTrackbarTicks = 100;
// Shared by all the labels, which is possible because no message or call here addresses a label by
// its id.
constexpr int kStaticId = -1;

// "音量設定"
constexpr const char* kCaption = "\x89\xB9\x97\xCA\x90\xDD\x92\xE8";
// "音声・効果音　音量", "ＣＤ音量", "小", "大"
constexpr const char* kWaveText =
    "\x89\xB9\x90\xBA\x81\x45\x8C\xF8\x89\xCA\x89\xB9\x81\x40\x89\xB9"
    "\x97\xCA";
constexpr const char* kCdText = "\x82\x62\x82\x63\x89\xB9\x97\xCA";
constexpr const char* kLowText = "\x8F\xAC";
constexpr const char* kHighText = "\x91\xE5";

struct VolumeDialogLines {
  MixerLine wave;
  MixerLine cd;
};

// Takes dialog units and stores pixels: the OK button at 128, 84 with size 50 by 14 lands at 256,
// 168 with size 100 by 28.
DialogControl Control(DialogControlKind kind, int id, const char* text, int32_t x, int32_t y,
                      int32_t width, int32_t height) {
  DialogControl control;
  control.kind = kind;
  control.id = id;
  control.text = text;
  control.x = x * kUnit;
  control.y = y * kUnit;
  control.width = width * kUnit;
  control.height = height * kUnit;
  return control;
}

DialogTemplate VolumeDialogTemplate() {
  using K = DialogControlKind;
  DialogTemplate dialog_template;
  dialog_template.caption = kCaption;
  dialog_template.width = 185 * kUnit;
  dialog_template.height = 105 * kUnit;
  dialog_template.controls = {
      Control(K::Button, IDOK, "OK", 128, 84, 50, 14),
      Control(K::Static, kStaticId, kWaveText, 7, 7, 114, 8),
      Control(K::Trackbar, kVolumeDialogWaveTrackbar, "", 7, 19, 171, 15),
      Control(K::Static, kStaticId, kLowText, 7, 33, 9, 8),
      Control(K::Static, kStaticId, kHighText, 169, 35, 9, 8),
      Control(K::Static, kStaticId, kCdText, 7, 49, 60, 8),
      Control(K::Trackbar, kVolumeDialogCdTrackbar, "", 7, 58, 171, 15),
      Control(K::Static, kStaticId, kLowText, 7, 73, 9, 8),
      Control(K::Static, kStaticId, kHighText, 169, 73, 9, 8),
  };
  return dialog_template;
}

// Valid only for a dialog started by VolumeDialogRun, whose init parameter is the address of its
// lines.
VolumeDialogLines& LinesOf(Dialog& dialog) {
  return *reinterpret_cast<VolumeDialogLines*>(DialogInitParamGet(dialog));
}

// Null for any other control, so that a scroll from it changes no volume.
MixerLine* LineOf(VolumeDialogLines& lines, int trackbar) {
  if (trackbar == kVolumeDialogWaveTrackbar) return &lines.wave;
  if (trackbar == kVolumeDialogCdTrackbar) return &lines.cd;
  return nullptr;
}

void PositionsRead(Dialog& dialog, VolumeDialogLines& lines) {
  DialogTrackbarPositionSet(dialog, kVolumeDialogWaveTrackbar,
                            int32_t(MixerLineVolumeGet(lines.wave)));
  DialogTrackbarPositionSet(dialog, kVolumeDialogCdTrackbar, int32_t(MixerLineVolumeGet(lines.cd)));
}

}  // namespace

intptr_t VolumeDialogRun() {
  const DialogTemplate dialog_template = VolumeDialogTemplate();
  VolumeDialogLines lines;
  return DialogRun(dialog_template, VolumeDialogProc, reinterpret_cast<intptr_t>(&lines));
}

intptr_t VolumeDialogProc(Dialog& dialog, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  VolumeDialogLines& lines = LinesOf(dialog);
  switch (message) {
    case WM_INITDIALOG:
      MixerLineOpen(lines.wave, &dialog, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT);
      MixerLineOpen(lines.cd, &dialog, MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC);
      // The ranges are set before PositionsRead places the thumbs on that scale.
      for (int trackbar : {kVolumeDialogWaveTrackbar, kVolumeDialogCdTrackbar}) {
        DialogTrackbarSetup(dialog, trackbar, 0, kTrackbarMax, kTrackbarPage, kTrackbarTicks);
      }
      PositionsRead(dialog, lines);
      return 1;
    case WM_HSCROLL:
      // Here lparam carries the id of the trackbar, not a window handle as in a plain Win32
      // WM_HSCROLL.
      if (MixerLine* line = LineOf(lines, int(lparam))) {
        MixerLineVolumeSet(*line, uint32_t(DialogTrackbarPositionGet(dialog, int(lparam))));
      }
      return 1;
    case MM_MIXM_CONTROL_CHANGE:
      // Both lines are read again whichever one changed, so the thumbs follow volumes set outside
      // this dialog too.
      PositionsRead(dialog, lines);
      return 0;
    case WM_COMMAND:
    case WM_CLOSE:
      // Commands other than OK, IDCANCEL among them, are left unhandled and keep the lines open.
      if (message == WM_COMMAND && LowWord(uint32_t(wparam)) != IDOK) return 0;
      MixerLineClose(lines.wave);
      MixerLineClose(lines.cd);
      // The result only tells how the dialog was left: each scroll has already set its volume, and
      // IDCANCEL does not bring the old one back.
      DialogEnd(dialog, message == WM_CLOSE ? IDCANCEL : IDOK);
      return 1;
    default:
      return 0;
  }
}

}  // namespace tarn
