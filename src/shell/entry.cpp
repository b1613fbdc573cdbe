/*
 * Runs the program from the command line to its exit code. WinMain enters the game folder, and
 * StartUp takes the instance lock, loads settings and saved data and checks that the game can
 * write and display. Then the window, sound, display, CD player and GameThread start, and the
 * calling thread handles messages until a quit message arrives. Shutdown first stops the
 * GameThread, then writes the end files, and only then takes down the systems that thread may be
 * using. One SystemEnvironment carries the settings through all these stages.
 */
#include "shell/entry.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "graphics/display_device.h"
#include "platform/file_io.h"
#include "platform/game_path.h"
#include "platform/message_box.h"
#include "platform/session_watch.h"
#include "platform/window_system.h"
#include "savedata/read_text_store.h"
#include "savedata/save_data.h"
#include "savedata/system_data.h"
#include "shell/application_window.h"
#include "shell/configuration.h"
#include "shell/game_thread.h"
#include "shell/game_window.h"
#include "shell/global_objects.h"
#include "shell/system_config_dialog.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "sound/cd_player.h"
#include "sound/midi_player.h"
#include "sound/movie_player.h"
#include "sound/sound_system.h"

namespace tarn {

namespace {

constexpr std::string_view kInstanceNamePrefix = "TarnSystemRunning-";
constexpr std::string_view kSnapshotFileName = "savedata.---";

// "同一アプリケーションが既に起動されています"
constexpr std::string_view kAlreadyRunningText =
    "\x93\xAF\x88\xEA\x83"
    "A\x83v\x83\x8A\x83P\x81[\x83V\x83\x87\x83\x93\x82\xAA\x8A\xF9\x82\xC9"
    "\x8BN\x93\xAE\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
// "２重起動 Error"
constexpr std::string_view kAlreadyRunningCaption =
    "\x82Q\x8F"
    "d\x8BN\x93\xAE Error";
// "フォルダが存在しないか権限が足りない為書き込み出来ませんでした。\n
//  書き込み権限を持ったユーザーにて実行してください。"
constexpr std::string_view kSystemFileWriteErrorText =
    "\x83t\x83H\x83\x8B\x83_\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xC8\x82\xA2\x82\xA9\x8C\xA0\x8C"
    "\xC0\x82\xAA\x91\xAB\x82\xE8\x82\xC8\x82\xA2\x88\xD7\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8Fo\x97"
    "\x88\x82\xDC\x82\xB9\x82\xF1\x82\xC5\x82\xB5\x82\xBD\x81"
    "B\n\x8F\x91\x82\xAB\x8D\x9E\x82\xDD"
    "\x8C\xA0\x8C\xC0\x82\xF0\x8E\x9D\x82\xC1\x82\xBD\x83\x86\x81[\x83U\x81[\x82\xC9\x82\xC4\x8E"
    "\xC0\x8Ds\x82\xB5\x82\xC4\x82\xAD\x82\xBE\x82\xB3\x82\xA2\x81"
    "B";
constexpr std::string_view kSystemFileWriteErrorCaption = "SystemFile Write Error";
// "ファイル"System.dat"に書き込み出来ません"
constexpr std::string_view kSystemDataEndWriteText =
    "\x83t\x83@\x83"
    "C\x83\x8B\"System.dat\"\x82\xC9\x8F\x91\x82\xAB\x8D\x9E\x82\xDD\x8Fo\x97\x88"
    "\x82\xDC\x82\xB9\x82\xF1";
// "ファイルアクセス Error"
constexpr std::string_view kFileAccessErrorCaption =
    "\x83t\x83@\x83"
    "C\x83\x8B\x83"
    "A\x83N\x83Z\x83X Error";
// "16bit色以上に設定出来ませんでしたので起動を中止します"
constexpr std::string_view kDisplayErrorText =
    "16bit\x90"
    "F\x88\xC8\x8F\xE3\x82\xC9\x90\xDD\x92\xE8\x8Fo\x97\x88\x82\xDC\x82\xB9\x82\xF1\x82"
    "\xC5\x82\xB5\x82\xBD\x82\xCC\x82\xC5\x8BN\x93\xAE\x82\xF0\x92\x86\x8E~"
    "\x82\xB5\x82\xDC\x82\xB7";
constexpr std::string_view kDisplayErrorCaption = "Display Error";
// "DirectDraw Objectの作成に失敗しました。通常モードで起動します。"
constexpr std::string_view kDirectDrawErrorText =
    "DirectDraw Object\x82\xCC\x8D\xEC\x90\xAC\x82\xC9\x8E\xB8\x94s\x82\xB5\x82\xDC\x82\xB5\x82\xBD"
    "\x81"
    "B\x92\xCA\x8F\xED\x83\x82\x81[\x83h\x82\xC5\x8BN\x93\xAE\x82\xB5\x82\xDC\x82\xB7\x81"
    "B";
constexpr std::string_view kDirectDrawErrorCaption = "DirectDrawCreate Error";

struct CommandLine {
  const char* game_folder = nullptr;
  bool system_config = false;
};

// The first argument without a leading dash is the game folder; later ones and unknown options are
// ignored. The result points into argv and must not outlive it.
CommandLine CommandLineParse(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    if (strcasecmp(argv[i], "-systemconfig") == 0) {
      line.system_config = true;
    } else if (line.game_folder == nullptr && argv[i][0] != '-') {
      line.game_folder = argv[i];
    }
  }
  return line;
}

// Named after the real path, which the lock escapes whole: folders that differ in any byte, or
// that only share a long tail, never share a lock.
std::string InstanceName() {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::canonical(".", error);
  return std::string(kInstanceNamePrefix) + (error ? std::string(".") : folder.string());
}

// The dialog edits a copy, so leaving it with anything but OK changes nothing. It has to run
// before StartUp copies configured_renderer to renderer_in_use, or the choice would miss this run.
void SystemConfigRun(SystemEnvironment& environment) {
  SystemConfigSettings settings;
  settings.renderer = environment.configured_renderer;
  settings.keep_display_mode = environment.keep_display_mode_in_full_screen;
  settings.wait_vertical_blank = environment.wait_for_vertical_blank;
  settings.start_full_screen = environment.full_screen;
  if (SystemConfigDialogRun(settings) != IDOK) return;
  environment.configured_renderer = settings.renderer;
  environment.keep_display_mode_in_full_screen = settings.keep_display_mode;
  environment.wait_for_vertical_blank = settings.wait_vertical_blank;
  environment.full_screen = settings.start_full_screen;
}

// One mode that holds the window at 16, 24 or 32 bits is enough: a window of 800 by 600 passes
// with 1024 by 768 at 32 bits, but not if that size exists only at 8 bits. An empty mode list
// gives false.
bool DisplayModeLargeEnough(const SystemEnvironment& environment) {
  DisplayMode mode;
  for (int index = 0; DisplayModeGet(index, &mode); ++index) {
    if (mode.width >= environment.window_width && mode.height >= environment.window_height &&
        (mode.bits_per_pixel == 16 || mode.bits_per_pixel == 24 || mode.bits_per_pixel == 32)) {
      return true;
    }
  }
  return false;
}

// Tries again as long as the player chooses Retry. With file_write_false_continue set, one failed
// attempt ends it without a message.
void SystemDataEndWrite(SystemEnvironment& environment) {
  while (!SystemDataFileWrite(environment) && !environment.file_write_false_continue) {
    if (MessageBoxShow(kFileAccessErrorCaption, kSystemDataEndWriteText,
                       MessageBoxButtons::RetryCancel, MessageBoxIcon::Warning) != IDRETRY) {
      return;
    }
  }
}

void SnapshotFileDelete(const SystemEnvironment& environment) {
  // No separator is put between folder and name, so a save_folder that is not empty must bring its
  // own at the end. A file that does not exist is no error, hence the ignored result of unlink.
  const auto path = GamePathResolve(environment.save_folder + std::string(kSnapshotFileName));
  if (path) unlink(path->c_str());
}

// Ends a running wait and asks the GameThread to return. The window stays: it goes only after
// the threads that draw into it have stopped.
void GameThreadWake() {
  // The flag is set before the wake message goes out, so that a wait ended by the message finds
  // the request already there. Without a window, the flag alone carries the request.
  SystemEnvironmentGet().quit_request = 1;
  GameWindow& window = GameWindowGet();
  const WindowHandle handle = window.handle;
  if (handle != kNoWindow) window.waiters.Forward(handle, kWaiterWakeMessage, 0, 0);
}

// A termination signal ends the game as the close box does, without asking.
void TerminationHandle() {
  GameThreadWake();
  QuitMessagePost(0);
}

// Once the GameThread has stopped, so that nothing changes what is written.
void EndFilesWrite(SystemEnvironment& environment) {
  SystemDataEndWrite(environment);
  ReadTextStoreWrite(ReadTextStoreGet());
  SaveDataFileDelete(0);
  SnapshotFileDelete(environment);
  // Released last, so that another instance that obtains the lock finds these files finished and
  // the snapshot gone.
  environment.single_instance_mutex.Release();
}

// A kill in the middle of a write leaves its temporary file behind; with the lock held, no write
// of ours runs in these folders now.
void WriteLeftoversRemove(const SystemEnvironment& environment) {
  FileWriteLeftoversRemove(".");
  if (environment.save_folder.empty()) return;
  const auto save = GamePathResolve(environment.save_folder);
  if (save) FileWriteLeftoversRemove(*save);
}

// Before the display and sound systems start; false ends the program.
bool StartUp(SystemEnvironment& environment, const CommandLine& line) {
  // The lock comes before any file work: a second instance must neither clean up nor overwrite the
  // files of the one that is running.
  if (!environment.single_instance_mutex.Acquire(InstanceName())) {
    MessageBoxShow(kAlreadyRunningCaption, kAlreadyRunningText, MessageBoxButtons::Ok,
                   MessageBoxIcon::Warning);
    return false;
  }
  ConfigurationLoad(environment);
  WriteLeftoversRemove(environment);
  SystemDataFileRead(environment);
  ReadTextStore& store = ReadTextStoreGet();
  // The store has its own fields for the folder and the error setting, which have to be filled
  // before it is read.
  store.save_folder = environment.save_folder;
  store.file_write_false_continue = environment.file_write_false_continue;
  ReadTextStoreRead(store);
  if (line.system_config) SystemConfigRun(environment);
  // A signal may arrive while files are read or the dialog is open. The GameThread and the window
  // do not exist yet, so giving back the lock and leaving is enough.
  if (TerminationRequested()) {
    environment.single_instance_mutex.Release();
    return false;
  }
  environment.renderer_in_use = environment.configured_renderer;
  // Writing here, before play begins, shows early whether the folder accepts files;
  // file_write_false_continue lets the game start regardless.
  if (!SystemDataFileWrite(environment) && !environment.file_write_false_continue) {
    // Released before the message, so that an open box does not keep another start from getting
    // the lock.
    environment.single_instance_mutex.Release();
    MessageBoxShow(kSystemFileWriteErrorCaption, kSystemFileWriteErrorText, MessageBoxButtons::Ok,
                   MessageBoxIcon::Error);
    return false;
  }
  if (!DisplayModeLargeEnough(environment)) {
    MessageBoxShow(kDisplayErrorCaption, kDisplayErrorText, MessageBoxButtons::Ok,
                   MessageBoxIcon::Warning);
    return false;
  }
  return true;
}

void MessageLoopRun() {
  Message message;
  while (MessageGet(&message)) MessageDispatch(message);
}

}  // namespace

int WinMain(int argc, char** argv) {
  const CommandLine line = CommandLineParse(argc, argv);
  // The folder is entered before everything else, because the instance name and the later file
  // accesses are relative to it.
  if (line.game_folder != nullptr && chdir(line.game_folder) != 0) {
    std::fprintf(stderr, "tarn: cannot open the game folder %s\n", line.game_folder);
    return 1;
  }
  // Before any thread starts, so that only the watcher receives the signals.
  TerminationWatchStart(TerminationHandle);
  GlobalObjectsConstruct();
  UiThreadInit();
  SystemEnvironment& environment = SystemEnvironmentGet();
  SystemEnvironmentInitialize(environment, nullptr);
  // A refused start has already shown its reason or was asked for by a signal, so the exit code
  // stays 0.
  if (!StartUp(environment, line)) {
    UiThreadShutdown();
    return 0;
  }
  std::unique_ptr<ApplicationWindow> application = ApplicationWindowCreate();
  if (application == nullptr) return 0;
  environment.application_window = application.get();
  SessionNotificationRegister(application->handle);
  SoundSystemStartWithNotice();
  // A failure here is only reported, and the start goes on.
  if (!DisplayInit(application->handle, environment.renderer_in_use)) {
    MessageBoxShow(kDirectDrawErrorCaption, kDirectDrawErrorText, MessageBoxButtons::Ok,
                   MessageBoxIcon::Warning);
  }
  const DisplayMode desktop = DesktopModeGet();
  environment.desktop_bits_per_pixel = desktop.bits_per_pixel;
  environment.desktop_height = desktop.height;
  environment.desktop_width = desktop.width;
  // The configured drive is selected before the CD player starts, and only in the mode that asks
  // for it.
  if (environment.cd_mode == kCdModeDriveAtStart && !environment.cd_drive_name.empty()) {
    CdDriveSet(environment.cd_drive_name);
  }
  CdPlayerStart();
  GameThread& game_thread = GameThreadGet();
  GameThreadStart(game_thread);
  MessageLoopRun();
  const int exit_code = QuitCodeGet();
  // The loop can end without TerminationHandle having run, so the GameThread is asked here in any
  // case; asking twice does no harm. The wait that follows is limited by a timeout, which is why
  // an abandoned thread has to be handled below.
  GameThreadWake();
  WorkerThreadStopWait(game_thread, kWorkerThreadStopTimeout);
  // Comes before the check for abandoned threads, so that the end files are written on both ways
  // out.
  EndFilesWrite(environment);
  if (WorkerThreadAnyAbandoned()) {
    // That thread may still use any global object: end without destroying them.
    std::fflush(stdout);
    std::fflush(stderr);
    // _exit runs no destructors and does not flush the standard streams, hence the two calls
    // before it.
    _exit(exit_code);
  }
  SessionNotificationUnregister();
  CdPlayerShutdown();
  SoundSystemStop();
  MidiShutdown();
  // The frame clock stops and the GL objects go before the windows do.
  DisplayShutdown();
  MovieSystemClose();
  UiThreadShutdown();
  // The window object is destroyed when application goes out of scope on return; clearing the
  // pointer first keeps the environment from referring to it afterwards.
  environment.application_window = nullptr;
  return exit_code;
}

}  // namespace tarn
