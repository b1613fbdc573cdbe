/*
 * These commands give scripts access to message boxes, cursors, the window icon, the mouse,
 * archive files, the clock and the play time. Work that belongs to a window is sent to it as a
 * message, and its answer is reduced to 1 or 0 for the script. The two extract commands share one
 * path: the entry is loaded from the archives, a destination is chosen, and the bytes are written.
 * Settings live in the shared SystemEnvironment, and most commands check their argument count
 * before changing anything.
 */
#include "commands/system_commands.h"

#include <string>
#include <string_view>
#include <vector>

#include "interaction/input_area.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "platform/save_file_dialog.h"
#include "platform/sync.h"
#include "platform/window_system.h"
#include "resources/icon_resources.h"
#include "script/script_context.h"
#include "shell/application_window.h"
#include "shell/archive.h"
#include "shell/cursor_file.h"
#include "shell/file_system.h"
#include "shell/game_window.h"
#include "shell/local_time.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {

namespace {

constexpr std::string_view kExtractErrorCaption = "ComponentFile Access Error";
// "ファイル出力先の選択"
constexpr std::string_view kExtractDialogTitle =
    "\x83t\x83@\x83"
    "C\x83\x8B\x8Fo\x97\xCD\x90\xE6\x82\xCC\x91I\x91\xF0";

// The pointer is the argument's own text and not a copy, so callers that need it longer put it
// into a string.
const char* TextOrEmpty(const ScriptArgument& argument) {
  return argument.HasText() ? argument.TextGet() : "";
}

// Some callers pass the addresses of their own locals as parameters; those locals must live until
// this returns with the window's answer.
intptr_t GameWindowSend(uint32_t message, uintptr_t wparam, intptr_t lparam) {
  return MessageSend(GameWindowGet().handle, message, wparam, lparam);
}

intptr_t ApplicationWindowSend(uint32_t message) {
  const ApplicationWindow* application = SystemEnvironmentGet().application_window;
  // Without an application window the answer is 0, which the write commands report to the script
  // as a failure.
  return application == nullptr ? 0 : MessageSend(application->handle, message, 0, 0);
}

// The game window shows the normal cursor at once, without waiting for the mouse to move.
void NormalCursorApply() {
  GameWindow& window = GameWindowGet();
  // The new cursor is stored before the message goes out, so that handling WM_SETCURSOR finds it
  // and not the old one.
  window.cursor = SystemEnvironmentGet().normal_cursor.load();
  const WindowHandle handle = window.handle;
  // Built like the message Windows sends: the hit-test code in the low word and the mouse message
  // in the high word. HTCLIENT is 1 and WM_MOUSEMOVE is 0x0200, which gives 0x02000001.
  MessageSend(handle, WM_SETCURSOR, uintptr_t(handle),
              intptr_t(MakeLong(HTCLIENT, uint16_t(WM_MOUSEMOVE))));
}

// The entry of the archives (without the zero byte the look-up adds), or the box and nothing.
bool ArchiveEntryGet(std::string_view name, std::vector<uint8_t>& data) {
  if (ArchiveFileLoad(name, data)) {
    // Done only after a successful load. The added zero byte means even an empty entry has one
    // byte to remove; left in, it would be written to the extracted file.
    data.pop_back();
    return true;
  }
  MessageBoxShow(kExtractErrorCaption, "filename:" + std::string(name) + "\n",
                 MessageBoxButtons::Ok, MessageBoxIcon::Warning);
  return false;
}

// 1 only when every byte reached the disk; a name that leaves the game folder writes nothing.
std::unique_ptr<ScriptValue> ExtractWrite(std::string_view destination,
                                          const std::vector<uint8_t>& data) {
  // The write reports success as 0, while scripts expect 1, so the result is turned round.
  return ScriptValueInteger(FileWriteAtomic(destination, data) == 0 ? 1 : 0);
}

Point MouseGamePosition() {
  const WindowHandle handle = GameWindowGet().handle;
  return ScreenToGamePoint(handle, CursorScreenPositionGet(handle));
}

// The pointer to member picks the field, so all the time commands share one clock read and one
// failure value. A script cannot tell that 0 from a real 0 of a field such as the minute.
template <typename Field>
std::unique_ptr<ScriptValue> LocalTimeField(Field field) {
  LocalTime now;
  if (!LocalTimeGet(now)) return ScriptValueInteger(0);
  return ScriptValueInteger(now.*field);
}

}  // namespace

std::unique_ptr<ScriptValue> CommandConfirmation(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  std::string caption(kConfirmCaption);
  // With a single argument it is the message text, and the default caption and the OK/Cancel box
  // apply.
  const char* text = TextOrEmpty(arguments[0]);
  uint32_t message = MsgConfirmOkCancel;
  if (arguments.size() >= 2) {
    // From two arguments on, the first becomes the caption and the text moves to the second. A
    // missing kind counts as 0.
    caption = TextOrEmpty(arguments[0]);
    text = TextOrEmpty(arguments[1]);
    const int32_t kind = arguments.size() >= 3 ? arguments[2].IntegerGet() : 0;
    if (kind == kConfirmationOk) {
      message = MsgConfirmOk;
    } else if (kind == kConfirmationYesNo) {
      message = MsgConfirmYesNo;
    } else if (kind != kConfirmationOkCancel) {
      // An unknown kind shows no box at all and answers as if the user had declined.
      return ScriptValueInteger(0);
    }
  }
  // Only the answer 1 counts as consent. The caption string stays alive through the call because
  // the message carries just its address.
  return ScriptValueInteger(
      GameWindowSend(message, uintptr_t(caption.c_str()), intptr_t(text)) == 1 ? 1 : 0);
}

std::unique_ptr<ScriptValue> CommandCursorShow(ScriptContext&, ScriptArguments) {
  GameWindowSend(MsgCursorShow, 0, 0);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCursorHide(ScriptContext&, ScriptArguments) {
  GameWindowSend(MsgCursorHide, 0, 0);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCursorLoad(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty() || arguments.size() > 2) return nullptr;
  const int32_t which = arguments[0].IntegerGet();
  // The number becomes an array index below, so anything but the two known cursors has to be
  // turned away here.
  if (which != kCursorNormal && which != kCursorSelect) return nullptr;
  std::string name;
  if (arguments.size() == 2) {
    name = TextOrEmpty(arguments[1]);
    // A name that is too long is refused before any state changes. With one argument the name
    // stays empty and is stored as such.
    if (name.size() >= kCursorLoadNameLimit) return nullptr;
  }
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.cursor_load_names[size_t(which)] = name;
  // Works from the stored names, so it follows the assignment. The window's cursor is refreshed
  // last, because NormalCursorApply reads the reloaded handle.
  CursorsReload(environment);
  if (which == kCursorNormal) NormalCursorApply();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandCursorAutoHide(ScriptContext&, ScriptArguments arguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // The time is stored as given; without arguments the command only reads it.
  if (!arguments.empty()) environment.cursor_auto_hide_time = arguments[0].IntegerGet();
  return ScriptValueInteger(environment.cursor_auto_hide_time.load());
}

std::unique_ptr<ScriptValue> CommandWindowIconChange(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1) return nullptr;
  // Only the low 16 bits select the icon, so 65537 finds icon 1. An unknown number leaves the
  // window's icon as it is.
  const IconResource* icon = IconResourceFind(uint16_t(arguments[0].IntegerGet() & 0xFFFF));
  if (icon != nullptr) {
    WindowIconSet(GameWindowGet().handle, icon->pixels, icon->width, icon->height);
  }
  return nullptr;
}

// Each call reads the cursor afresh, so X and Y fetched by two commands can belong to different
// moments.
std::unique_ptr<ScriptValue> CommandMouseXPointGet(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(MouseGamePosition().x);
}

std::unique_ptr<ScriptValue> CommandMouseYPointGet(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(MouseGamePosition().y);
}

std::unique_ptr<ScriptValue> CommandMousePointSet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 2) return nullptr;
  const WindowHandle handle = GameWindowGet().handle;
  // The pointer is moved only while the game has the focus, so a script cannot pull it away from
  // another program.
  if (!WindowHasFocus(handle)) return nullptr;
  CursorPositionSet(handle, {arguments[0].IntegerGet(), arguments[1].IntegerGet()});
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandDebugModeCheck(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(0);
}

std::unique_ptr<ScriptValue> CommandSystemDataWrite(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(ApplicationWindowSend(MsgSystemDataWrite) == 1 ? 1 : 0);
}

std::unique_ptr<ScriptValue> CommandAlreadyDataWrite(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(ApplicationWindowSend(MsgAlreadyDataWrite) == 1 ? 1 : 0);
}

// No arguments clear the text; an argument that is not a text leaves the old one in place.
std::unique_ptr<ScriptValue> CommandIndex(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.empty()) {
    context.index_text.reset();
  } else if (arguments[0].HasText()) {
    context.index_text = std::string(arguments[0].TextGet());
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandNowScriptStateGet(ScriptContext& context, ScriptArguments) {
  return ScriptValueInteger(context.script_state);
}

std::unique_ptr<ScriptValue> CommandFileExtract(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty() || arguments.size() > 2 || !arguments[0].HasText()) {
    return ScriptValueInteger(0);
  }
  const std::string name = arguments[0].TextGet();
  std::vector<uint8_t> data;
  if (!ArchiveEntryGet(name, data)) return ScriptValueInteger(0);
  // Both branches yield a std::string, and the temporary lasts to the end of this statement, so
  // the view that ExtractWrite receives stays valid. Without a second argument the entry keeps its
  // archive name.
  return ExtractWrite(arguments.size() == 2 ? TextOrEmpty(arguments[1]) : name, data);
}

std::unique_ptr<ScriptValue> CommandFileExtractDialog(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty() || arguments.size() > 2 || !arguments[0].HasText()) {
    return ScriptValueInteger(0);
  }
  const std::string name = arguments[0].TextGet();
  std::vector<uint8_t> data;
  // Loaded before the dialog opens, so a missing entry is reported without first asking for a
  // place to put it.
  if (!ArchiveEntryGet(name, data)) return ScriptValueInteger(0);
  SaveFileDialogRecord record;
  record.owner = GameWindowGet().handle;
  record.title = std::string(kExtractDialogTitle);
  record.file_name = arguments.size() == 2 ? TextOrEmpty(arguments[1]) : name;
  // The record is passed by address and carries the suggested name in. Its file_name is read again
  // below as the destination, so the record must outlive the call.
  if (GameWindowSend(MsgSaveFileDialog, uintptr_t(&record), 0) != 1) {
    return ScriptValueInteger(0);
  }
  return ExtractWrite(record.file_name, data);
}

std::unique_ptr<ScriptValue> CommandFileExistCheck(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1 || !arguments[0].HasText()) return ScriptValueInteger(0);
  return ScriptValueInteger(FileExists(arguments[0].TextGet()) ? 1 : 0);
}

// This and the following time commands each read the clock again. At a change of hour, a script
// may get 10 from the hour and then 0 from the minute.
std::unique_ptr<ScriptValue> CommandYear(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::year);
}

std::unique_ptr<ScriptValue> CommandMonth(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::month);
}

std::unique_ptr<ScriptValue> CommandDay(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::day);
}

std::unique_ptr<ScriptValue> CommandHour(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::hour);
}

std::unique_ptr<ScriptValue> CommandMinute(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::minute);
}

std::unique_ptr<ScriptValue> CommandSecond(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::second);
}

std::unique_ptr<ScriptValue> CommandMillisecond(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::millisecond);
}

std::unique_ptr<ScriptValue> CommandWeek(ScriptContext&, ScriptArguments) {
  return LocalTimeField(&LocalTime::weekday);
}

std::unique_ptr<ScriptValue> CommandPlayTime(ScriptContext&, ScriptArguments) {
  return ScriptValueInteger(int32_t(PlayTimeGet(SystemEnvironmentGet(), TickCountGet())));
}

std::unique_ptr<ScriptValue> CommandPlayTimeReset(ScriptContext&, ScriptArguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  // Both values are set together, and the start comes from the same tick counter that
  // CommandPlayTime hands to PlayTimeGet.
  environment.play_time_base = 0;
  environment.play_time_start = TickCountGet();
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandNumberToString(ScriptContext&, ScriptArguments arguments) {
  if (arguments.empty()) return nullptr;
  // Plain decimal with a minus sign where needed, so -5 becomes the text "-5", without padding.
  return ScriptValueText(std::to_string(arguments[0].IntegerGet()).c_str());
}

}  // namespace tarn
