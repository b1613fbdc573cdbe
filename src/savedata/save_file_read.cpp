/*
 * Loads a slot and puts the game into the saved state. A slot is read and fully parsed before any
 * game state changes; a null result ends in the message box or, for a missing file, silently.
 * Applying it switches the skip and auto modes off, replaces title, history and interpreter state,
 * renews slot 0 and finally redraws the window.
 */
#include <cerrno>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer_manager.h"
#include "interaction/history.h"
#include "interaction/mode_icon.h"
#include "platform/file_io.h"
#include "platform/message_box.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "savedata/save_writer_lock.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

std::unique_ptr<SaveFile> SaveDataSlotParse(int32_t slot, bool* missing) {
  FileReadResult read = FileReadAll(SaveDataFileNameMake(slot));
  // A file that exists but cannot be read leaves this false, so SaveDataSlotRead shows the box for
  // it.
  if (missing != nullptr) *missing = !read.ok && read.error == ENOENT;
  if (!read.ok) return nullptr;
  return SaveDataParse(std::move(read.data));
}

void SaveDataDamagedShow(std::string_view cp932_name) {
  MessageBoxShow(
      kSaveDataErrorCaption,
      "filename:" + std::string(cp932_name) + "\nThe save data is damaged and was not loaded.",
      MessageBoxButtons::Ok);
}

void SaveDataRead(std::string_view cp932_path, ScriptContext& context, const SaveFile& file) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  environment.auto_mode = 0;
  environment.read_skip_mode = 0;
  context.forced_skip = 0;
  ModeIconsUpdate(context, 0, 0, 0);
  if (context.layer_manager != nullptr) GraphicLayerWorkImagesRelease(*context.layer_manager);
  context.index_text = file.index_text;
  window.TitleSet(file.window_title);
  HistoryClear(context);
  InterpreterStateRead(context, file.state, file.image);
  if (environment.history_in_save_files) HistoryRingRestore(context, file.history);
  // Slot 0 holds the save that SaveDataBuild embeds as the select-point copy. Removing it keeps a
  // copy from before the load out of later saves.
  SaveDataFileDelete(0);
  const std::string slot0 = SaveDataFileNameMake(0);
  const SaveDataSection copy = file.header.select_point;
  if (environment.select_point_save && copy.offset > 0 && copy.size > 0 && cp932_path != slot0) {
    // The lock is not recursive and SaveDataFileDelete takes it too, so it may be locked only
    // after that call has returned.
    std::lock_guard<std::mutex> writer(SaveWriterLockGet());
    FileWriteAtomic(slot0, {file.image.data() + copy.offset, copy.size});
  }
  // The whole window is marked dirty because the load can change any part of the picture.
  if (context.layer_manager != nullptr) {
    DirtyRectAdd(*context.layer_manager, 0, 0, window.width, window.height);
  }
  WindowUpdateLocked(window);
}

bool SaveDataSlotRead(int32_t slot, ScriptContext& context) {
  bool missing = false;
  const auto file = SaveDataSlotParse(slot, &missing);
  const std::string name = SaveDataFileNameMake(slot);
  if (file == nullptr) {
    if (!missing) SaveDataDamagedShow(name);
    return false;
  }
  SaveDataRead(name, context, *file);
  return true;
}

}  // namespace tarn
