/*
 * Stores the global flags and strings, fonts, settings and play time in one file and restores
 * them. SystemDataBuild lays out a fixed header followed by blocks whose offsets it notes there;
 * SystemDataParse turns such bytes into a SystemData or refuses them as a whole, and
 * SystemDataApply copies the result into the environment and the font slots. Reading tries the
 * main file, then the backup, and leaves a shared state behind for writing: before a read has
 * finished, a write does nothing, and an unusable main file is set aside before it is replaced.
 * Both do their file work under one lock.
 */
#include "savedata/system_data.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "graphics/text_font.h"
#include "platform/file_io.h"
#include "platform/game_path.h"
#include "platform/sync.h"
#include "savedata/file_access_retry.h"
#include "savedata/save_text.h"
#include "shell/byte_reader.h"
#include "shell/file_system.h"
#include "shell/global_objects.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr uint32_t kFlagBlockSize = kGlobalFlagCount * 4;
// One entry is the text's file offset and its length, a word each.
constexpr uint32_t kStringIndexEntrySize = 8;
constexpr uint32_t kStringIndexSize = kGlobalStringCount * kStringIndexEntrySize;
// Includes the closing NUL, so a name has at most 31 bytes.
constexpr size_t kFaceNameSize = 32;
// A header must at least reach the flag block's offset and size.
constexpr uint32_t kHeaderSizeMin = 32;
// A record of the current font block holds the font record, cellWidth and lineHeight.
constexpr uint32_t kFontRecordReadSize = kFontRecordFileSize + 8;

// Header offsets.
constexpr size_t kAtHeaderSize = 16;
constexpr size_t kAtFlagOffset = 24;
constexpr size_t kAtFlagSize = 28;
constexpr size_t kAtFontOffset = 32;
constexpr size_t kAtFontSize = 36;
constexpr size_t kAtFullScreen = 40;
constexpr size_t kAtTextSpeed = 44;
constexpr size_t kAtTransitionMode = 48;
// Two words, at 52 and 56.
constexpr size_t kAtReserved = 52;
constexpr size_t kAtSelectFirst = 60;
constexpr size_t kAtMouseSelectFirst = 64;
constexpr size_t kAtProtagonistOffset = 68;
constexpr size_t kAtProtagonistLength = 72;
constexpr size_t kAtKeyInSoundStop = 76;
constexpr size_t kAtIndexOffset = 80;
constexpr size_t kAtIndexSize = 84;
constexpr size_t kAtPlayTime = 88;
constexpr size_t kAtRenderer = 92;
constexpr size_t kAtKeepDisplayMode = 96;
constexpr size_t kAtVerticalBlank = 100;

void AppendI32(std::vector<uint8_t>& bytes, int32_t value) {
  LittleEndianAppendU32(bytes, uint32_t(value));
}

void AppendText(std::vector<uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
  bytes.push_back(0);
}

std::string SystemDataPath(const SystemEnvironment& environment) {
  return environment.save_folder + std::string(kSystemDataFileName);
}

std::string BackupPath(const std::string& path) {
  return path + std::string(kSystemDataBackupSuffix);
}

// A failed read without an error code becomes EIO, because 0 would be taken as success.
int ReadError(const FileReadResult& file) {
  if (file.ok) return 0;
  return file.error != 0 ? file.error : EIO;
}

// The parsed file, or nullopt when it cannot be read (after the retries) or is invalid.
std::optional<SystemData> FileLoad(const std::string& path, bool give_up_at_once, bool with_box) {
  const std::optional<std::string> host_path = GamePathResolve(path);
  if (!host_path) return std::nullopt;
  // Each attempt overwrites this, so the bytes parsed are those of the last one.
  FileReadResult file;
  const auto attempt = [&] {
    file = FileReadHostPath(*host_path);
    return ReadError(file);
  };
  // Without the box there is a single attempt and no question to the user.
  const int error = with_box ? FileAccessWithRetries(path, give_up_at_once,
                                                     MessageBoxButtons::AbortRetryIgnore, attempt)
                             : attempt();
  if (error != 0) return std::nullopt;
  return SystemDataParse(file.data);
}

bool FontBlockParse(const ByteReader& file, uint32_t offset, uint32_t size, SystemData& data) {
  const auto block_bytes = file.Bytes(offset, size);
  if (!block_bytes) return false;
  const ByteReader block(*block_bytes);
  // The old layout is known by its exact size alone: font records back to back, with no leading
  // record size and no cell measures. Such slots get has_cell false, so SystemDataApply leaves the
  // cell sizes as they are.
  if (size == kSystemDataOldFontBlockSize) {
    for (size_t slot = 0; slot < data.fonts.size(); ++slot) {
      FontRecord record = FontRecordParse(block_bytes->subspan(slot * kFontRecordFileSize));
      // Height 0 marks an unused slot, which stays empty.
      if (record.height != 0) data.fonts[slot] = SystemDataFont{std::move(record), false, 0, 0};
    }
    return true;
  }
  // The first word is the distance between records. It may exceed what is read here, so longer
  // records still load, but a shorter one would run into its neighbour.
  const auto record_size = block.U32(0);
  if (!record_size || *record_size < kFontRecordReadSize) return false;
  for (size_t slot = 0; slot < data.fonts.size(); ++slot) {
    // With records of 100 bytes, slot 2 starts at 4 + 200 = 204. The 64-bit product keeps a huge
    // record size from wrapping back into the block.
    const uint64_t start = 4 + uint64_t(slot) * *record_size;
    // Fewer records than slots is fine and leaves the other slots empty; a record cut off in the
    // middle refuses the block.
    if (start >= size) break;
    const auto record = block.Bytes(start, kFontRecordReadSize);
    if (!record) return false;
    SystemDataFont font;
    font.record = FontRecordParse(*record);
    if (font.record.height == 0) continue;
    font.has_cell = true;
    font.cellWidth = int32_t(LittleEndianU32(*record, kFontRecordFileSize));
    font.lineHeight = int32_t(LittleEndianU32(*record, kFontRecordFileSize + 4));
    data.fonts[slot] = std::move(font);
  }
  return true;
}

void FontBlockAppend(std::vector<uint8_t>& bytes) {
  // FontBlockParse steps by this word, so it has to match the padding at the end of the loop.
  LittleEndianAppendU32(bytes, kSystemDataFontRecordSize);
  for (int32_t slot = 0; slot < kTextFontSlotCount; ++slot) {
    const TextFont& font = *TextFontGet(slot);
    const size_t start = bytes.size();
    if (font.record.height != 0) {
      FontRecordAppend(bytes, font.record);
      AppendI32(bytes, font.cellWidth);
      AppendI32(bytes, font.lineHeight);
    }
    // Fills each slot to full size, keeping later slots at their place. An unused slot becomes all
    // zeros and so reads back with height 0.
    bytes.resize(start + kSystemDataFontRecordSize, 0);
  }
}

}  // namespace

// One state for the whole program: SystemDataFileRead sets it and SystemDataFileWrite acts on it.
SystemDataFileState& SystemDataFileStateGet() {
  static SystemDataFileState state;
  return state;
}

void FontRecordAppend(std::vector<uint8_t>& bytes, const FontRecord& record) {
  // The order is the file layout: five words at 0 to 16, eight single bytes at 20 to 27, then the
  // face name at 28. FontRecordParse reads the same offsets, so both change together.
  for (int32_t value :
       {record.height, record.width, record.escapement, record.orientation, record.weight}) {
    AppendI32(bytes, value);
  }
  for (uint8_t value :
       {record.italic, record.underline, record.strikeOut, record.charSet, record.outPrecision,
        record.clipPrecision, record.quality, record.pitchAndFamily}) {
    bytes.push_back(value);
  }
  // A name of 40 bytes keeps 31, which leaves room for at least one NUL.
  const size_t face = std::min(record.faceName.size(), kFaceNameSize - 1);
  bytes.insert(bytes.end(), record.faceName.begin(), record.faceName.begin() + face);
  // Pads the name to its 32 bytes: after 10 bytes of name come 22 zeros.
  bytes.resize(bytes.size() + kFaceNameSize - face, 0);
}

FontRecord FontRecordParse(std::span<const uint8_t> bytes) {
  FontRecord record;
  // Too few bytes give a default record instead of a failure.
  if (bytes.size() < kFontRecordFileSize) return record;
  const auto i32 = [&](size_t at) { return int32_t(LittleEndianU32(bytes, at)); };
  record.height = i32(0);
  record.width = i32(4);
  record.escapement = i32(8);
  record.orientation = i32(12);
  record.weight = i32(16);
  record.italic = bytes[20];
  record.underline = bytes[21];
  record.strikeOut = bytes[22];
  record.charSet = bytes[23];
  record.outPrecision = bytes[24];
  record.clipPrecision = bytes[25];
  record.quality = bytes[26];
  record.pitchAndFamily = bytes[27];
  // Leaves out the last byte of the field, so the name ends at 31 bytes even when no NUL is found.
  const auto face = bytes.subspan(28, kFaceNameSize - 1);
  record.faceName.assign(face.begin(), std::find(face.begin(), face.end(), uint8_t{0}));
  return record;
}

std::optional<SystemData> SystemDataParse(std::span<const uint8_t> file) {
  const ByteReader reader(file);
  const auto header_size = reader.U32(kAtHeaderSize);
  // The header has to lie wholly in the file, since it is copied below without another check.
  if (!header_size || *header_size < kHeaderSizeMin || *header_size > file.size()) {
    return std::nullopt;
  }
  // Fields that a shorter header lacks read as 0.
  std::vector<uint8_t> header(kSystemDataHeaderSize, 0);
  // A longer header is accepted, and what lies beyond the known fields is ignored.
  std::copy_n(file.begin(), std::min(*header_size, kSystemDataHeaderSize), header.begin());
  const auto u32 = [&](size_t at) { return LittleEndianU32(header, at); };
  SystemData data;

  const uint32_t flag_size = u32(kAtFlagSize);
  const auto flags = reader.Bytes(u32(kAtFlagOffset), flag_size);
  if (!flags) return std::nullopt;
  // A short block leaves the remaining flags 0, and a long one is cut: 40 bytes set the first 10
  // flags.
  std::vector<uint8_t> flag_bytes(kFlagBlockSize, 0);
  std::copy_n(flags->begin(), std::min(flag_size, kFlagBlockSize), flag_bytes.begin());
  data.global_flags.resize(kGlobalFlagCount);
  for (int i = 0; i < kGlobalFlagCount; ++i) {
    data.global_flags[i] = int32_t(LittleEndianU32(flag_bytes, size_t(i) * 4));
  }

  const uint32_t index_offset = u32(kAtIndexOffset);
  const uint32_t index_size = u32(kAtIndexSize);
  // A file without an index is valid. has_strings then stays false, and SystemDataApply keeps the
  // strings the environment has.
  if (index_offset > 0 && index_size > 0) {
    if (!reader.Holds(index_offset, index_size)) return std::nullopt;
    data.has_strings = true;
    data.global_strings.resize(kGlobalStringCount);
    // Bytes that do not fill an entry are ignored, so 20 bytes hold 2 entries. Strings past the
    // last entry stay unset.
    const uint32_t entries =
        std::min<uint32_t>(index_size / kStringIndexEntrySize, kGlobalStringCount);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint64_t entry = uint64_t(index_offset) + uint64_t(i) * kStringIndexEntrySize;
      const uint32_t offset = *reader.U32(entry);
      const uint32_t length = *reader.U32(entry + 4);
      // Marks a string that was never set, as opposed to an empty one, which has a length of 2
      // when written here.
      if (offset == 0 || length == 0) continue;
      data.global_strings[i] = SaveTextAt(reader, offset, length);
      // One string that leaves the file or lacks its NUL makes the whole file invalid.
      if (!data.global_strings[i]) return std::nullopt;
    }
  }

  const uint32_t font_size = u32(kAtFontSize);
  if (font_size > 0 && !FontBlockParse(reader, u32(kAtFontOffset), font_size, data)) {
    return std::nullopt;
  }

  data.full_screen = u32(kAtFullScreen) != 0;
  data.text_speed = int32_t(u32(kAtTextSpeed));
  data.transition_mode = int32_t(u32(kAtTransitionMode));
  data.reserved = {int32_t(u32(kAtReserved)), int32_t(u32(kAtReserved + 4))};
  data.select_first_current = u32(kAtSelectFirst) != 0;
  data.mouse_select_first_current = u32(kAtMouseSelectFirst) != 0;
  const uint32_t protagonist_length = u32(kAtProtagonistLength);
  // Length 0 means no name is stored, and applying the data then keeps the current one.
  if (protagonist_length > 0) {
    data.protagonist_name = SaveTextAt(reader, u32(kAtProtagonistOffset), protagonist_length);
    if (!data.protagonist_name) return std::nullopt;
  }
  data.default_key_in_sound_stop = u32(kAtKeyInSoundStop) != 0;
  data.play_time = u32(kAtPlayTime);
  data.configured_renderer = u32(kAtRenderer);
  data.keep_display_mode = u32(kAtKeepDisplayMode) != 0;
  data.wait_for_vertical_blank = u32(kAtVerticalBlank) != 0;
  return data;
}

std::vector<uint8_t> SystemDataBuild(const SystemEnvironment& environment, uint32_t now_ms) {
  // The header's place is reserved here and its fields are gathered separately, because offsets
  // become known as blocks are appended. No block can start at 0, which leaves 0 free to mean
  // unset.
  std::vector<uint8_t> bytes(kSystemDataHeaderSize, 0);
  std::vector<uint8_t> header(kSystemDataHeaderSize, 0);
  const auto put = [&](size_t at, uint32_t value) { LittleEndianPutU32(header, at, value); };
  put(kAtHeaderSize, kSystemDataHeaderSize);

  put(kAtFlagOffset, uint32_t(bytes.size()));
  put(kAtFlagSize, kFlagBlockSize);
  for (int32_t flag : environment.GlobalFlag) AppendI32(bytes, flag);

  std::vector<std::pair<uint32_t, uint32_t>> index(kGlobalStringCount, {0, 0});
  for (int i = 0; i < kGlobalStringCount; ++i) {
    const std::optional<std::string>& text = environment.GlobalString[i];
    if (!text) continue;
    // Noted before the text is appended. The length counts both NULs: "abc" takes 5 bytes.
    index[i] = {uint32_t(bytes.size()), uint32_t(text->size() + 2)};
    AppendText(bytes, *text);
    bytes.push_back(0);
  }
  // The index follows the texts because its entries need their offsets.
  put(kAtIndexOffset, uint32_t(bytes.size()));
  put(kAtIndexSize, kStringIndexSize);
  for (const auto& [offset, length] : index) {
    LittleEndianAppendU32(bytes, offset);
    LittleEndianAppendU32(bytes, length);
  }

  put(kAtFontOffset, uint32_t(bytes.size()));
  FontBlockAppend(bytes);
  // Has to equal what FontBlockAppend added: the leading word and one padded record for each slot.
  put(kAtFontSize, kSystemDataFontBlockSize);

  put(kAtFullScreen, environment.full_screen != 0);
  put(kAtTextSpeed, uint32_t(environment.text_speed.load()));
  put(kAtTransitionMode, uint32_t(environment.transition_mode.load()));
  put(kAtReserved, uint32_t(environment.system_data_reserved[0]));
  put(kAtReserved + 4, uint32_t(environment.system_data_reserved[1]));
  put(kAtSelectFirst, environment.select_first_current != 0);
  put(kAtMouseSelectFirst, environment.mouse_select_first_current != 0);
  const std::string protagonist = environment.protagonist_name.value_or("");
  put(kAtProtagonistOffset, uint32_t(bytes.size()));
  // The length counts the NUL, so a missing name is stored as an empty one of length 1 and comes
  // back present but empty.
  put(kAtProtagonistLength, uint32_t(protagonist.size() + 1));
  AppendText(bytes, protagonist);
  put(kAtKeyInSoundStop, environment.default_key_in_sound_stop != 0);
  put(kAtPlayTime, PlayTimeGet(environment, now_ms));
  put(kAtRenderer, environment.configured_renderer);
  put(kAtKeepDisplayMode, environment.keep_display_mode_in_full_screen != 0);
  put(kAtVerticalBlank, environment.wait_for_vertical_blank != 0);

  // Done last, when all fields are set, over the zeros reserved at the front.
  std::copy(header.begin(), header.end(), bytes.begin());
  return bytes;
}

void SystemDataApply(const SystemData& data, SystemEnvironment& environment) {
  std::copy(data.global_flags.begin(), data.global_flags.end(), environment.GlobalFlag.begin());
  // With an index present, unset entries are copied too and clear the strings they replace.
  if (data.has_strings) {
    std::copy(data.global_strings.begin(), data.global_strings.end(),
              environment.GlobalString.begin());
  }
  for (int32_t slot = 0; slot < kTextFontSlotCount; ++slot) {
    const std::optional<SystemDataFont>& stored = data.fonts[size_t(slot)];
    // An empty slot keeps the font it has now.
    if (!stored) continue;
    TextFont& font = *TextFontGet(slot);
    font.record = stored->record;
    if (stored->has_cell) {
      font.cellWidth = stored->cellWidth;
      font.lineHeight = stored->lineHeight;
    }
  }
  environment.full_screen = data.full_screen;
  environment.text_speed = data.text_speed;
  environment.transition_mode = data.transition_mode;
  environment.system_data_reserved = data.reserved;
  environment.select_first_current = data.select_first_current;
  environment.mouse_select_first_current = data.mouse_select_first_current;
  if (data.protagonist_name) environment.protagonist_name = data.protagonist_name;
  environment.default_key_in_sound_stop = data.default_key_in_sound_stop;
  environment.play_time_base = data.play_time;
  environment.configured_renderer = data.configured_renderer;
  environment.keep_display_mode_in_full_screen = data.keep_display_mode;
  environment.wait_for_vertical_blank = data.wait_for_vertical_blank;
}

bool SystemDataFileRead(SystemEnvironment& environment) {
  std::lock_guard lock(SystemDataLockGet());
  SystemDataFileState& state = SystemDataFileStateGet();
  const std::string path = SystemDataPath(environment);
  const bool give_up_at_once = environment.file_write_false_continue != 0;
  std::optional<SystemData> data;
  if (FileExists(path)) {
    // The main file may ask the user to retry; the backup below gets one silent attempt.
    data = FileLoad(path, give_up_at_once, true);
    // Whatever the reason, the file stays as it was found until a write sets it aside.
    state.keep_unusable_file = !data;
  }
  // An interrupted write of an older engine left the good copy beside a damaged file.
  if (!data && FileExists(BackupPath(path))) data = FileLoad(BackupPath(path), true, false);
  if (data) {
    SystemDataApply(*data, environment);
  } else {
    // With nothing loaded, just the flags are reset; strings, fonts and settings keep their
    // current values.
    environment.GlobalFlag.fill(0);
  }
  // Set even when nothing could be loaded, since otherwise a first run without a file could never
  // write one.
  state.read_done = 1;
  return data.has_value();
}

bool SystemDataFileWrite(SystemEnvironment& environment) {
  SystemDataFileState& state = SystemDataFileStateGet();
  // Writing before the read would replace stored data with values that were never loaded. The skip
  // is reported as success.
  if (state.read_done != 1) return true;
  std::lock_guard lock(SystemDataLockGet());
  const std::string path = SystemDataPath(environment);
  const std::vector<uint8_t> bytes = SystemDataBuild(environment, TickCountGet());
  if (state.keep_unusable_file) {
    // If the old file cannot be set aside, it is not overwritten, and the state stays set so that
    // the next write tries again.
    if (!UnusableFileKeep(path)) return false;
    state.keep_unusable_file = false;
  }
  // The bytes are built once, so each retry writes the same content.
  const int error = FileAccessWithRetries(path, environment.file_write_false_continue != 0,
                                          MessageBoxButtons::RetryCancel,
                                          [&] { return FileWriteAtomic(path, bytes); });
  if (error != 0) return false;
  // The backup goes only after a successful write. Left in place, it could later bring back older
  // data if the main file became unreadable. Failing to remove it does not fail the write.
  if (const auto backup = GamePathResolve(BackupPath(path))) {
    std::error_code ignored;
    std::filesystem::remove(*backup, ignored);
  }
  return true;
}

}  // namespace tarn
