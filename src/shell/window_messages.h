#pragma once

// The engine's private window messages. WM_APP + 1, + 2, + 13 and + 14 go to the
// ApplicationWindow; the others to the game window. For the confirmation boxes the first
// parameter is the caption and the second the text (CP932, NUL-terminated).

#include <cstdint>
#include <string_view>

#include "platform/win_constants.h"

namespace tarn {

inline constexpr uint32_t MsgWindowCreate = WM_APP + 1;
inline constexpr uint32_t MsgWindowDestroy = WM_APP + 2;
inline constexpr uint32_t MsgSaveMenuPop = WM_APP + 3;
inline constexpr uint32_t MsgLoadMenuPop = WM_APP + 4;
inline constexpr uint32_t MsgFontMenuPop = WM_APP + 5;
inline constexpr uint32_t MsgVolumeDialog = WM_APP + 6;
inline constexpr uint32_t MsgWaiterRemoved = WM_APP + 7;
inline constexpr uint32_t MsgMovieOpen = WM_APP + 8;
inline constexpr uint32_t MsgMovieClose = WM_APP + 9;
inline constexpr uint32_t MsgConfirmOkCancel = WM_APP + 10;
inline constexpr uint32_t MsgCursorShow = WM_APP + 11;
inline constexpr uint32_t MsgCursorHide = WM_APP + 12;
inline constexpr uint32_t MsgSystemDataWrite = WM_APP + 13;
inline constexpr uint32_t MsgAlreadyDataWrite = WM_APP + 14;
// wParam a SaveFileDialogRecord; 1 when a name was chosen.
inline constexpr uint32_t MsgSaveFileDialog = WM_APP + 15;
inline constexpr uint32_t MsgConfirmOk = WM_APP + 16;
inline constexpr uint32_t MsgConfirmYesNo = WM_APP + 17;
inline constexpr uint32_t MsgTextWindowHide = WM_APP + 100;

// "確認": the caption of the confirmation boxes.
inline constexpr std::string_view kConfirmCaption = "\x8A\x6D\x94\x46";

// The message every registered waiter receives to end its wait (it is WM_DESTROY's number).
inline constexpr uint32_t kWaiterWakeMessage = 2;

// Menu commands the start sequence sends to the game window.
inline constexpr uint32_t kMenuFullScreen = 40005;
inline constexpr uint32_t kMenuWindowMode = 40006;

}  // namespace tarn
