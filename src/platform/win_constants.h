/*
 * Gives the Win32 numbers for messages, flags, styles, dialog answers and key codes as typed
 * constants, so that the window layer can route messages without the system headers. Values that
 * travel together are packed and unpacked with MakeLong, LowWord and HighWord. The numbers are a
 * contract with whatever stores or compares them, and some code relies on their order as well, so
 * a value must not be renumbered.
 */
#pragma once

// Numbers that scripts, stored files and message routing carry, with the values the engine
// was written against.

#include <cstdint>

namespace tarn {

// Window messages.
inline constexpr uint32_t WM_NULL = 0x0000;
// WindowHandleCreate sends this after WM_NCCREATE, and an answer of -1 makes it destroy the new
// window.
inline constexpr uint32_t WM_CREATE = 0x0001;
inline constexpr uint32_t WM_SETTEXT = 0x000C;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_GETTEXT = 0x000D;
inline constexpr uint32_t WM_GETTEXTLENGTH = 0x000E;
// A window gets this while its children still exist. WM_NCDESTROY follows once they are gone.
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
// MessageGet makes this from a window's paint_pending flag, so several invalidations before the
// next paint give one message.
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
// MessageGet fills this in with the exit code as wParam and returns false with it.
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
// No WINDOWPOS here: lParam is MakeLong(client width, client height) of the new size.
inline constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
// DefaultWindowProc sends this with lParam -1 when the menu key is released, so -1 is not a packed
// position.
inline constexpr uint32_t WM_CONTEXTMENU = 0x007B;
// wParam the desktop's bits per pixel, lParam MakeLong(width, height) of its mode.
inline constexpr uint32_t WM_DISPLAYCHANGE = 0x007E;
// The answer 0 refuses the window. A procedure that does not handle this message has to pass it to
// DefaultWindowProc, which answers 1.
inline constexpr uint32_t WM_NCCREATE = 0x0081;
inline constexpr uint32_t WM_NCDESTROY = 0x0082;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_TIMER = 0x0113;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_HSCROLL = 0x0114;
inline constexpr uint32_t WM_INITMENUPOPUP = 0x0117;
// From here to WM_MOUSEWHEEL the numbers form one range that IsMouseMessage tests by its two ends.
// A message placed between them would be removed along with the mouse input.
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_RBUTTONDBLCLK = 0x0206;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_ENTERMENULOOP = 0x0211;
inline constexpr uint32_t WM_EXITMENULOOP = 0x0212;
inline constexpr uint32_t WM_WTSSESSION_CHANGE = 0x02B1;
inline constexpr uint32_t MM_MIXM_CONTROL_CHANGE = 0x03D1;
// Private message numbers start here, above the system messages listed before it.
inline constexpr uint32_t WM_USER = 0x0400;
inline constexpr uint32_t WM_APP = 0x8000;

// The session-change events of WM_WTSSESSION_CHANGE (its first parameter).
inline constexpr uint32_t WTS_CONSOLE_CONNECT = 1;
inline constexpr uint32_t WTS_CONSOLE_DISCONNECT = 2;
inline constexpr uint32_t WTS_SESSION_LOCK = 7;
inline constexpr uint32_t WTS_SESSION_UNLOCK = 8;

// One wheel notch, so half a notch is 60.
inline constexpr int32_t WHEEL_DELTA = 120;

// Key-state flags in the first parameter of mouse messages.
inline constexpr uint32_t MK_LBUTTON = 0x0001;
// Each flag is a single bit and they combine: the left button with Control held is 0x0001 | 0x0008
// = 0x0009.
inline constexpr uint32_t MK_RBUTTON = 0x0002;
inline constexpr uint32_t MK_SHIFT = 0x0004;
inline constexpr uint32_t MK_CONTROL = 0x0008;
inline constexpr uint32_t MK_MBUTTON = 0x0010;

// Key-message flags, in the high word of lparam.
inline constexpr uint32_t KF_EXTENDED = 0x0100;
// Test these after HighWord. In the full 32-bit lParam this flag is bit 29, 0x20000000.
inline constexpr uint32_t KF_ALTDOWN = 0x2000;
inline constexpr uint32_t KF_REPEAT = 0x4000;
inline constexpr uint32_t KF_UP = 0x8000;

// WM_ACTIVATE states and the client-area hit of WM_SETCURSOR.
inline constexpr uint32_t WA_INACTIVE = 0;
inline constexpr uint32_t WA_ACTIVE = 1;
inline constexpr uint32_t WA_CLICKACTIVE = 2;
inline constexpr uint32_t HTCLIENT = 1;

// Window styles.
inline constexpr uint32_t WS_POPUP = 0x80000000;
// WindowShow keeps this bit in step with showing and hiding, and WindowHandleCreate shows a window
// that is created with it.
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_EX_TRANSPARENT = 0x00000020;
// Two bits, so a plain non-zero test is already true when one of them is set.
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_APPWINDOW = 0x00040000;

// Check-box and radio-button states of dialogs.
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Trackbar scroll codes, in the low word of WM_HSCROLL's first parameter.
inline constexpr uint16_t TB_PAGEUP = 2;
inline constexpr uint16_t TB_PAGEDOWN = 3;
inline constexpr uint16_t TB_THUMBPOSITION = 4;

// Mixer source-line component types.
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_COMPACTDISC = 0x1005;
inline constexpr uint32_t MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT = 0x1008;

// Message-box button sets and answers.
enum class MessageBoxButtons : uint32_t {
  Ok = 0x0,                // MB_OK
  OkCancel = 0x1,          // MB_OKCANCEL
  AbortRetryIgnore = 0x2,  // MB_ABORTRETRYIGNORE
  YesNo = 0x4,             // MB_YESNO
  RetryCancel = 0x5,       // MB_RETRYCANCEL
};

// Icons use the second hex digit and button sets the first, so one number can carry both: OkCancel
// with Warning is 0x31.
enum class MessageBoxIcon : uint32_t {
  None = 0x0,
  Error = 0x10,        // MB_ICONERROR, the stop icon
  Question = 0x20,     // MB_ICONQUESTION
  Warning = 0x30,      // MB_ICONWARNING, the exclamation icon
  Information = 0x40,  // MB_ICONINFORMATION
};

// The answers start at 1, which leaves 0 free to mean that no button was chosen.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Virtual-key codes.
inline constexpr uint32_t VK_LBUTTON = 0x01;
inline constexpr uint32_t VK_RBUTTON = 0x02;
inline constexpr uint32_t VK_CANCEL = 0x03;
inline constexpr uint32_t VK_MBUTTON = 0x04;
inline constexpr uint32_t VK_BACK = 0x08;
inline constexpr uint32_t VK_TAB = 0x09;
inline constexpr uint32_t VK_RETURN = 0x0D;
// The codes for Shift, Control and Menu here do not tell left from right. The sided codes start at
// VK_LSHIFT.
inline constexpr uint32_t VK_SHIFT = 0x10;
inline constexpr uint32_t VK_CONTROL = 0x11;
inline constexpr uint32_t VK_MENU = 0x12;
inline constexpr uint32_t VK_PAUSE = 0x13;
inline constexpr uint32_t VK_CAPITAL = 0x14;
inline constexpr uint32_t VK_ESCAPE = 0x1B;
inline constexpr uint32_t VK_SPACE = 0x20;
inline constexpr uint32_t VK_PRIOR = 0x21;
inline constexpr uint32_t VK_NEXT = 0x22;
inline constexpr uint32_t VK_END = 0x23;
inline constexpr uint32_t VK_HOME = 0x24;
inline constexpr uint32_t VK_LEFT = 0x25;
inline constexpr uint32_t VK_UP = 0x26;
inline constexpr uint32_t VK_RIGHT = 0x27;
inline constexpr uint32_t VK_DOWN = 0x28;
inline constexpr uint32_t VK_SNAPSHOT = 0x2C;
inline constexpr uint32_t VK_INSERT = 0x2D;
inline constexpr uint32_t VK_DELETE = 0x2E;
inline constexpr uint32_t VK_APPS = 0x5D;
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
inline constexpr uint32_t VK_NUMPAD0 = 0x60;
// The keypad digits run from 0x60 to 0x69, so keypad 7 is VK_NUMPAD0 + 7 = 0x67, and the operators
// follow directly.
inline constexpr uint32_t VK_MULTIPLY = 0x6A;
inline constexpr uint32_t VK_ADD = 0x6B;
inline constexpr uint32_t VK_SEPARATOR = 0x6C;
inline constexpr uint32_t VK_SUBTRACT = 0x6D;
inline constexpr uint32_t VK_DECIMAL = 0x6E;
inline constexpr uint32_t VK_DIVIDE = 0x6F;
inline constexpr uint32_t VK_F1 = 0x70;  // VK_F1 .. VK_F12 are consecutive
// VK_F1 + 9, the tenth in the run.
inline constexpr uint32_t VK_F10 = 0x79;
inline constexpr uint32_t VK_F12 = 0x7B;
inline constexpr uint32_t VK_NUMLOCK = 0x90;
inline constexpr uint32_t VK_SCROLL = 0x91;
inline constexpr uint32_t VK_LSHIFT = 0xA0;
inline constexpr uint32_t VK_RSHIFT = 0xA1;
inline constexpr uint32_t VK_LCONTROL = 0xA2;
inline constexpr uint32_t VK_RCONTROL = 0xA3;
inline constexpr uint32_t VK_LMENU = 0xA4;
inline constexpr uint32_t VK_RMENU = 0xA5;
// The character on the OEM keys depends on the keyboard layout, so these codes name key positions
// rather than fixed characters.
inline constexpr uint32_t VK_OEM_1 = 0xBA;
inline constexpr uint32_t VK_OEM_PLUS = 0xBB;
inline constexpr uint32_t VK_OEM_COMMA = 0xBC;
inline constexpr uint32_t VK_OEM_MINUS = 0xBD;
inline constexpr uint32_t VK_OEM_PERIOD = 0xBE;
inline constexpr uint32_t VK_OEM_2 = 0xBF;
inline constexpr uint32_t VK_OEM_3 = 0xC0;
inline constexpr uint32_t VK_OEM_4 = 0xDB;
inline constexpr uint32_t VK_OEM_5 = 0xDC;
inline constexpr uint32_t VK_OEM_6 = 0xDD;
inline constexpr uint32_t VK_OEM_7 = 0xDE;

// The two message parameters, packed as on the 32-bit engine.
inline constexpr uint32_t MakeLong(uint16_t low, uint16_t high) {
  // The high half is widened before the shift, since a uint16_t would be promoted to a signed int.
  // For 640 by 480 this is 0x0280 | 0x01E00000 = 0x01E00280.
  return uint32_t(low) | (uint32_t(high) << 16);
}
// The result is unsigned: a coordinate of -1 was packed as 0xFFFF and comes back as 65535 unless
// the caller casts it to int16_t.
inline constexpr uint16_t LowWord(uint32_t value) {
  return uint16_t(value & 0xFFFF);
}
// With 0x01E00280 this gives 0x01E0, or 480.
inline constexpr uint16_t HighWord(uint32_t value) {
  return uint16_t(value >> 16);
}

}  // namespace tarn
