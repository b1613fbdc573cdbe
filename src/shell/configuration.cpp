/*
 * Turns the settings text into changes of the environment. ConfigurationLoad fetches the file and
 * cuts it at its first zero; ConfigurationApply splits it into lines, LineParse makes a key and
 * values of each, and a table maps the key to the handler that stores them. Lines take effect in
 * file order, so a later line can overwrite what an earlier one set, while the list keys
 * accumulate. Unknown keys are passed over. Some handlers reach beyond the environment, to the
 * archive set, the sound system, cursor files or the save folder on disk.
 */
#include "shell/configuration.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "platform/cp932.h"
#include "platform/game_path.h"
#include "platform/message_box.h"
#include "shell/archive.h"
#include "shell/cursor_file.h"
#include "shell/file_system.h"
#include "shell/text_scan.h"
#include "shell/window_messages.h"
#include "sound/sound_system.h"

namespace tarn {

namespace {

constexpr size_t kValueCountMax = 16;
constexpr int32_t kWindowSizeMax = 16384;
constexpr size_t kFolderNameMax = 259;

// "%sが存在しません。フォルダを作成しますか？"
constexpr std::string_view kFolderMissingFormat =
    "\x82\xAA\x91\xB6\x8D\xDD\x82\xB5\x82\xDC\x82\xB9\x82\xF1\x81\x42\x83\x74\x83\x48\x83\x8B"
    "\x83\x5F\x82\xF0\x8D\xEC\x90\xAC\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81\x48";
constexpr std::string_view kFolderRefusedFormat =
    "SaveDataDirectory [%s]\nThe folder is outside the game folder; saves are kept in the game "
    "folder.";

struct ConfigurationLine {
  std::string key;
  std::vector<std::string> values;
};

bool IsSeparator(char c) {
  return c == ' ' || c == ',' || c == '\t';
}

// Words of one line; false when the line is to be ignored (no key, or a key of two words).
bool LineParse(std::string_view line, ConfigurationLine& parsed) {
  std::vector<std::string> before_equals;
  bool equals_seen = false;
  std::string word;
  auto word_end = [&] {
    // Runs of separators give no empty words, so "640, 480" yields exactly two values.
    if (word.empty()) return;
    if (!equals_seen) {
      before_equals.push_back(std::move(word));
    } else if (parsed.values.size() < kValueCountMax) {
      parsed.values.push_back(std::move(word));
    }
    // Needed in both cases: a moved-from string has no specified content, and a value past the
    // limit was not moved at all and would otherwise run into the next word.
    word.clear();
  };
  for (size_t pos = 0; pos < line.size();) {
    size_t length = Cp932CharLength(line, pos);
    char c = line[pos];
    // Two slashes end the line even in the middle of a word, so "a//b" leaves "a"; a single slash
    // is an ordinary character.
    if (length == 1 && c == '/' && pos + 1 < line.size() && line[pos + 1] == '/') break;
    if (length == 1 && IsSeparator(c)) {
      word_end();
    } else if (length == 1 && c == '=' && !equals_seen) {
      word_end();
      // Only the first equals sign divides the line. Later ones belong to the word, so "Key = a=b"
      // has the value "a=b".
      equals_seen = true;
    } else {
      word.append(line.substr(pos, length));
    }
    pos += length;
  }
  word_end();
  // "WindowSize = 640, 480" gives that key with two values, while "Window Size = 640" and "= 5"
  // are refused. Without an equals sign the first word becomes the key and the others are dropped,
  // so the handler sees no values.
  if (before_equals.empty() || (equals_seen && before_equals.size() > 1)) return false;
  parsed.key = std::move(before_equals[0]);
  return true;
}

// At most `limit` bytes, never splitting a double-byte character.
std::string CutAt(std::string_view text, size_t limit) {
  size_t end = 0;
  while (end < text.size()) {
    size_t length = Cp932CharLength(text, end);
    // With a limit of 5, a text of three double-byte characters stops after 4 bytes, because the
    // third would end at 6.
    if (end + length > limit) break;
    end += length;
  }
  return std::string(text.substr(0, end));
}

// In CP932 the byte of a backslash can also be the second half of a double-byte character, so
// looking at the last byte alone could be wrong. The walk finds where the last character starts
// and requires it to be a single byte.
bool EndsWithBackslash(std::string_view text) {
  size_t last = std::string_view::npos;
  for (size_t pos = 0; pos < text.size(); pos += Cp932CharLength(text, pos)) last = pos;
  return last != std::string_view::npos && Cp932CharLength(text, last) == 1 && text[last] == '\\';
}

void CursorSet(SystemEnvironment& env, int which, const std::string& value) {
  const std::string name = CutAt(value, kCursorNameMax);
  env.ini_cursor_names[which] = name;
  const Cursor* cursor = CursorFileLoad(name);
  // The wanted name is recorded above even when loading fails; the cursor in use and its load name
  // change only together, on success.
  if (cursor == nullptr) return;
  (which == kCursorNormal ? env.normal_cursor : env.select_cursor) = cursor;
  env.cursor_load_names[which] = name;
}

void SaveFolderSet(SystemEnvironment& env, const std::string& value) {
  std::string folder = CutAt(value, kFolderNameMax);
  if (!EndsWithBackslash(folder)) {
    // Cutting one byte shorter makes room for the backslash, so the finished name stays within
    // kFolderNameMax.
    folder = CutAt(folder, kFolderNameMax - 1);
    folder.push_back('\\');
  }
  // Saves never leave the game folder: an absolute name or one through ".." is not used.
  if (!GamePathForCreate(folder)) {
    const std::string_view format = kFolderRefusedFormat;
    const size_t at = format.find("%s");
    std::string text;
    // The text is joined around the placeholder; at + 2 steps over its two characters.
    text.append(format.substr(0, at)).append(folder).append(format.substr(at + 2));
    MessageBoxShow("Error", text, MessageBoxButtons::Ok);
    // Drops a folder that an earlier line may have set, so a refused name does not leave the
    // previous one in force.
    env.save_folder.clear();
    return;
  }
  // Stored before the folder is known to exist: the setting stays even if the user declines to
  // create it or the creation fails.
  env.save_folder = folder;
  if (DirectoryExists(folder)) return;
  // The constant is only the tail of the question, so the folder name goes in front of it.
  const std::string question = folder + std::string(kFolderMissingFormat);
  if (MessageBoxShow(kConfirmCaption, question, MessageBoxButtons::OkCancel,
                     MessageBoxIcon::Information) != IDOK) {
    return;
  }
  if (!DirectoryTreeCreate(folder)) {
    MessageBoxShow("Error", "Directory Create Error [" + folder + "]", MessageBoxButtons::Ok,
                   MessageBoxIcon::Error);
  }
}

using KeyHandler = std::function<void(SystemEnvironment&, const std::vector<std::string>&)>;

// A flag is set by a first value other than 0 and cleared by a line without values.
KeyHandler Flag(uint8_t SystemEnvironment::*field) {
  // The closure captures a pointer to member, not an environment, so one table entry works for
  // whichever environment is passed in.
  return [field](SystemEnvironment& env, const std::vector<std::string>& values) {
    env.*field = (!values.empty() && NumberParse(values[0]) != 0) ? 1 : 0;
  };
}

KeyHandler Number(int32_t SystemEnvironment::*field) {
  return [field](SystemEnvironment& env, const std::vector<std::string>& values) {
    // Unlike a flag, a number keeps its present value when the line has none.
    if (!values.empty()) env.*field = NumberParse(values[0]);
  };
}

KeyHandler NumberPair(int32_t SystemEnvironment::*first, int32_t SystemEnvironment::*second) {
  return [first, second](SystemEnvironment& env, const std::vector<std::string>& values) {
    // Both numbers change or neither does, so an incomplete line cannot mix a new x with an old y.
    if (values.size() < 2) return;
    env.*first = NumberParse(values[0]);
    env.*second = NumberParse(values[1]);
  };
}

KeyHandler ListAppend(std::vector<int32_t> SystemEnvironment::*list) {
  return [list](SystemEnvironment& env, const std::vector<std::string>& values) {
    // Values add up over lines: "1, 2" followed by a line with "3" leaves 1, 2, 3. Nothing clears
    // the list here, so applying the same text twice would double its entries.
    for (const std::string& value : values) (env.*list).push_back(NumberParse(value));
  };
}

const std::unordered_map<std::string, KeyHandler>& KeyHandlers() {
  using Values = const std::vector<std::string>&;
  using E = SystemEnvironment;
  // Built once, on the first call. Keys must match byte for byte, so the spellings here are part
  // of the file format, and changing one would make existing lines go unrecognised. Two keys share
  // select_point_save; whichever comes last in the text decides it.
  static const std::unordered_map<std::string, KeyHandler> handlers = {
      {"WindowSize",
       [](E& env, Values values) {
         if (values.size() < 2) return;
         int32_t width = NumberParse(values[0]);
         int32_t height = NumberParse(values[1]);
         // A size the surfaces cannot take is left out rather than breaking every surface.
         if (width < 1 || width > kWindowSizeMax || height < 1 || height > kWindowSizeMax) return;
         // Reached only when both numbers are in range: "640, 20000" leaves the width unchanged as
         // well.
         env.window_width = width;
         env.window_height = height;
       }},
      {"NomalCursor",
       [](E& env, Values values) {
         if (!values.empty()) CursorSet(env, kCursorNormal, values[0]);
       }},
      {"SelectCursor",
       [](E& env, Values values) {
         if (!values.empty()) CursorSet(env, kCursorSelect, values[0]);
       }},
      {"SaveDataIndexCommentStartLength", Number(&E::comment_start_length)},
      {"TransitionWaitType", Number(&E::transition_wait_type)},
      {"FileSearchVolumeName",
       [](E&, Values values) {
         // A line without a value stores an empty name, which switches the CD search off.
         ArchiveSetGet().VolumeNameSet(values.empty() ? std::string() : values[0]);
       }},
      {"SelectPointSaveDataEnable", Flag(&E::select_point_save)},
      {"SaveDataIntoSelectPointData", Flag(&E::select_point_save)},
      {"SaveDataIntoHistoryData", Flag(&E::history_in_save_files)},
      {"SaveDataDirectory",
       [](E& env, Values values) {
         if (!values.empty()) SaveFolderSet(env, values[0]);
       }},
      {"FileWriteFalseContinue", Flag(&E::file_write_false_continue)},
      {"HistoryStringVisibleCompleteOnly", Flag(&E::history_complete_pages_only)},
      {"HistoryRowsMargin", Number(&E::history_rows_margin)},
      {"HistoryLineMargin", Number(&E::history_line_margin)},
      {"HistorySoundIconPositionType", Number(&E::history_voice_icon_position_type)},
      {"HistorySoundIconPositionSet",
       NumberPair(&E::history_voice_icon_x, &E::history_voice_icon_y)},
      {"PopmenuDisableHistoryMode", Flag(&E::popup_menu_without_history_mode)},
      {"PopmenuDisableViewMode", Flag(&E::popup_menu_without_view_mode)},
      {"SkipDrawSmooth", Flag(&E::skip_draw_smooth)},
      {"SelectIDAutoSet", Flag(&E::select_id_auto_set)},
      {"SoundVolumeType",
       [](E&, Values values) {
         SoundVolumeTypeSet((!values.empty() && NumberParse(values[0]) != 0) ? 1 : 0);
       }},
      {"FontShadowThickSize", Number(&E::font_shadow_thickness)},
      {"FontBorderThickSize", Number(&E::font_border_thickness)},
      {"SaveDataIntoKeyWaitIconNumber", Flag(&E::key_wait_icon_in_save_files)},
      {"SaveDataIntoMouseCursor", Flag(&E::mouse_cursor_in_save_files)},
      {"SaveDataWithoutScriptData", Flag(&E::save_files_without_script_data)},
      {"DebugMode_SaveDataWithoutScriptData", [](E&, Values) {}},
      {"SaveDataWithoutGraphicTransmittance", ListAppend(&E::layers_without_transmittance)},
      {"SaveDataWithoutGraphicLayer", ListAppend(&E::layers_without_layer_record)},
      {"SaveDataWithoutGraphicFile", ListAppend(&E::layers_without_file)},
      {"SpriteWithoutGraphicAttribute", ListAppend(&E::sprites_without_graphic_attribute)},
      {"LineHeadManageCharacter",
       [](E& env, Values values) {
         // Only the first word is kept, so the list of characters ends at the first space, comma
         // or tab.
         if (!values.empty()) env.line_head_characters = values[0];
       }},
  };
  return handlers;
}

}  // namespace

void ConfigurationApply(SystemEnvironment& environment, std::string_view text) {
  const auto& handlers = KeyHandlers();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    ConfigurationLine line;
    // A "\r\n" pair yields an empty line between its two characters, which the first test skips.
    if (end > start && LineParse(text.substr(start, end - start), line)) {
      auto handler = handlers.find(line.key);
      if (handler != handlers.end()) handler->second(environment, line.values);
    }
    // On the last line end equals text.size(), so start moves past it and the loop stops.
    start = end + 1;
  }
}

bool ConfigurationLoad(SystemEnvironment& environment) {
  FileReadResult file = GameFileRead(kConfigurationFileName);
  if (!file.ok) return false;
  // GameFileRead ends its data with one zero byte on success, so there is at least one byte to
  // take off here.
  std::string_view text(reinterpret_cast<const char*>(file.data.data()), file.data.size() - 1);
  // The text ends at its first zero byte; whatever follows it is never read.
  text = text.substr(0, text.find('\0'));
  ConfigurationApply(environment, text);
  return true;
}

}  // namespace tarn
