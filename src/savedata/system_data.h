#pragma once

// "System.dat": the global variables, the reader's settings, the fonts of the ten text font
// slots and the play time. The file is parsed whole into a SystemData before anything of it is
// applied, so that a damaged file changes nothing but the global flags (which a failed read
// clears); it is written atomically, and a file that could not be used is kept as
// "System.dat.bad" before the first write replaces it.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/font.h"

namespace tarn {

struct SystemEnvironment;

inline constexpr std::string_view kSystemDataFileName = "System.dat";
inline constexpr std::string_view kSystemDataBackupSuffix = ".bak";
inline constexpr uint32_t kSystemDataHeaderSize = 104;
inline constexpr uint32_t kSystemDataFontRecordSize = 76;
inline constexpr uint32_t kSystemDataFontBlockSize = 4 + 10 * kSystemDataFontRecordSize;
// The older font block: ten bare font records.
inline constexpr uint32_t kSystemDataOldFontBlockSize = 600;
inline constexpr uint32_t kFontRecordFileSize = 60;

struct SystemDataFont {
  FontRecord record;
  // The older font block stores no cell: the slot keeps its own.
  bool has_cell = false;
  int32_t cellWidth = 0;
  int32_t lineHeight = 0;
};

// What a valid file holds.
struct SystemData {
  std::vector<int32_t> global_flags;  // kGlobalFlagCount values
  // Without a string index the variables keep their texts.
  bool has_strings = false;
  std::vector<std::optional<std::string>> global_strings;  // kGlobalStringCount entries
  // Slots stored with a height of 0 keep their fonts.
  std::array<std::optional<SystemDataFont>, 10> fonts;
  uint8_t full_screen = 0;
  int32_t text_speed = 0;
  int32_t transition_mode = 0;
  std::array<int32_t, 2> reserved{};
  uint8_t select_first_current = 0;
  uint8_t mouse_select_first_current = 0;
  // nullopt: stored with length 0, the present text stays.
  std::optional<std::string> protagonist_name;
  uint8_t default_key_in_sound_stop = 0;
  uint32_t play_time = 0;
  uint32_t configured_renderer = 0;
  uint8_t keep_display_mode = 0;
  uint8_t wait_for_vertical_blank = 0;
};

// The process-wide state of the file beside its lock (SystemDataLockGet).
struct SystemDataFileState {
  // 1 once SystemDataFileRead has finished, whatever its outcome: writes wait for it.
  std::atomic<uint8_t> read_done{0};
  // The file found at start-up could not be used: it is set aside before the first write.
  bool keep_unusable_file = false;
};
SystemDataFileState& SystemDataFileStateGet();

// The 60-byte font record, and back (the face name ends at byte 31 at the latest).
void FontRecordAppend(std::vector<uint8_t>& bytes, const FontRecord& record);
FontRecord FontRecordParse(std::span<const uint8_t> bytes);

// nullopt for a file that is not a valid "System.dat".
std::optional<SystemData> SystemDataParse(std::span<const uint8_t> file);
// The file's bytes from the environment and the ten font slots, the play time taken at the
// clock value `now_ms`.
std::vector<uint8_t> SystemDataBuild(const SystemEnvironment& environment, uint32_t now_ms);
// Gives the environment and the font slots what the file holds.
void SystemDataApply(const SystemData& data, SystemEnvironment& environment);

// Reads the file once at start-up: true when it (or, when it is unusable, the ".bak" copy an
// interrupted write of an older engine left) was read; on every failure false, with every
// GlobalFlag 0.
bool SystemDataFileRead(SystemEnvironment& environment);
// True when written, also when nothing is written because the file was not read yet; false
// when the write failed (the old file is then whole).
bool SystemDataFileWrite(SystemEnvironment& environment);

}  // namespace tarn
