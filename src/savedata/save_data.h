#pragma once

// Save files: one per numbered slot and the menu snapshot "savedata.---". The writer builds the
// whole file in memory and writes it atomically; the parse checks a whole file before anything
// of it is applied; the header reader serves the slot display and the slot menus.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "interaction/history.h"
#include "savedata/interpreter_state.h"

namespace tarn {

struct ScriptContext;

inline constexpr uint32_t kSaveHeaderSize = 72;
// "Tarn", two blanks, two NULs.
inline constexpr std::string_view kSaveMagic{"Tarn  \0\0", 8};
inline constexpr std::string_view kSaveDataErrorCaption = "Save Data Error";

struct SaveDataSection {
  uint32_t offset = 0;
  uint32_t size = 0;
};

// Field offsets of the 72-byte header.
namespace save_header {
inline constexpr size_t kHeaderSize = 8;
inline constexpr size_t kComment1 = 16;
inline constexpr size_t kComment2 = 24;
inline constexpr size_t kState = 32;
inline constexpr size_t kHistory = 40;
inline constexpr size_t kThumbnail = 48;
inline constexpr size_t kSelectPoint = 56;
inline constexpr size_t kWindowTitle = 64;
}  // namespace save_header

struct SaveDataHeader {
  uint32_t header_size = 0;
  SaveDataSection comment1;
  SaveDataSection comment2;
  SaveDataSection state;
  SaveDataSection history;
  SaveDataSection thumbnail;
  SaveDataSection select_point;
  SaveDataSection window_title;
};

// A save file that passed every check, and what a load applies from it.
struct SaveFile {
  std::vector<uint8_t> image;
  SaveDataHeader header;
  std::string comment1;
  std::optional<std::string> index_text;
  std::string window_title;
  InterpreterStateStored state;
  std::vector<HistoryEntryStored> history;
};

// Writers. False when the file could not be written (errno tells why); the old file is then
// whole. `comment` (may be null) becomes comment 1, cut to 255 bytes.
bool SaveDataWrite(std::string_view cp932_path, ScriptContext& context, const char* comment);
// The bytes SaveDataWrite writes; empty when they would not fit 32-bit offsets.
std::vector<uint8_t> SaveDataBuild(std::string_view cp932_path, ScriptContext& context,
                                   const char* comment);
bool SaveDataSlotWrite(int32_t slot, ScriptContext& context);
bool SaveDataSlotWriteTitled(int32_t slot, ScriptContext& context, const char* comment);
// The file `name` of the save folder.
bool SaveDataNamedWrite(std::string_view name, ScriptContext& context, const char* comment);

// The checks of a whole file; null when any fails.
std::unique_ptr<SaveFile> SaveDataParse(std::vector<uint8_t> image);
// The header alone, its sections inside the image; nullopt for a file of 72 bytes or less or a
// section outside it.
std::optional<SaveDataHeader> SaveDataHeaderParse(std::span<const uint8_t> image);

// The slot's file parsed; null when it is missing (`*missing` set) or damaged.
std::unique_ptr<SaveFile> SaveDataSlotParse(int32_t slot, bool* missing = nullptr);
// The box of a refused file.
void SaveDataDamagedShow(std::string_view cp932_name);
// Restores the game from a parsed file that was read from `cp932_path`.
void SaveDataRead(std::string_view cp932_path, ScriptContext& context, const SaveFile& file);
// Parses and restores the slot; a damaged file gets the box and changes nothing. True when
// restored.
bool SaveDataSlotRead(int32_t slot, ScriptContext& context);

// What the slot display and the slot menus show of a save.
struct SaveDataHeaderTexts {
  std::string comment1;
  // The index text, or the window title when the save has none.
  std::string comment2;
  uint64_t time = 0;  // last write, as a local file time
  std::vector<uint8_t> thumbnail;
};
// Comments are read as into buffers of `capacity` bytes. False only when the file cannot be
// read; a short or damaged file gives empty texts.
bool SaveDataHeaderRead(std::string_view cp932_path, SaveDataHeaderTexts& out,
                        size_t capacity = 256);

// Slot operations; every slot's path comes from SaveDataFileNameMake.
bool SaveDataTimeGet(int32_t slot, uint64_t* local_file_time);
bool SaveDataCommentsGet(int32_t slot, SaveDataHeaderTexts& out);
bool SaveDataCommentSet(int32_t slot, std::string_view text);
// Comment 1 replaced by a text appended at the end of the file.
bool SaveDataCommentAppend(std::string_view cp932_path, std::string_view text);
// The thumbnail replaced by a picture file (archives first) stretched to the thumbnail size.
bool SaveDataThumbnailAppend(std::string_view cp932_path, std::string_view picture_name);
// Copies keep the source's last-write time.
bool SaveDataFileCopy(int32_t from, int32_t to);
bool SaveDataImport(std::string_view name, int32_t slot);
bool SaveDataFileDelete(int32_t slot);
bool SaveDirectoryFileDelete(std::string_view name);

}  // namespace tarn
