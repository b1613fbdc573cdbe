#pragma once

// The engine's one settings object: handles and request flags shared by the UI thread and the
// game thread, the global script variables, the system key lists, the reader's settings, the
// values of "default.ini", the cursors and the play time.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/instance_lock.h"
#include "shell/key_list.h"

namespace tarn {

class ApplicationWindow;
class Cursor;

inline constexpr int kGlobalFlagCount = 10000;
inline constexpr int kGlobalStringCount = 10000;
inline constexpr int kDefaultTextWindowGroupCapacity = 16;
inline constexpr int kTimerCount = 16;
inline constexpr int kSelectSettingCount = 12;
// The select settings, by index: four choice colours (0x00BBGGRR, -1 the default), the display
// mode, the mode-2 hover graphic's layer and pattern, the choice layer, offsets and pitches.
inline constexpr int kSelectNormalColour = 0;
inline constexpr int kSelectHoverColour = 1;
inline constexpr int kSelectAlreadyNormalColour = 2;
inline constexpr int kSelectAlreadyHoverColour = 3;
inline constexpr int kSelectDisplayMode = 4;
inline constexpr int kSelectMode2Layer = 5;
inline constexpr int kSelectMode2Pattern = 6;
inline constexpr int kSelectChoiceLayer = 7;
inline constexpr int kSelectOffsetX = 8;
inline constexpr int kSelectOffsetY = 9;
inline constexpr int kSelectPitchX = 10;
inline constexpr int kSelectPitchY = 11;
// Cursor names were fixed 260-byte buffers: at most this many bytes are kept.
inline constexpr size_t kCursorNameMax = 259;

// Indexes of the two cursor-name pairs.
inline constexpr int kCursorNormal = 0;
inline constexpr int kCursorSelect = 1;

// "、。」』］】）！？　っッァィゥェォ"
inline constexpr std::string_view kLineHeadCharactersDefault =
    "\x81\x41\x81\x42\x81\x76\x81\x78\x81\x6E\x81\x7A\x81\x6A\x81\x49\x81\x48\x81\x40\x82\xC1"
    "\x83\x62\x83\x40\x83\x42\x83\x44\x83\x46\x83\x48";

// Fields that the UI thread writes while the game thread reads them (request flags, modes the
// menus switch, cursors) are atomics.
struct SystemEnvironment {
  SystemEnvironment() = default;
  SystemEnvironment(const SystemEnvironment&) = delete;
  SystemEnvironment& operator=(const SystemEnvironment&) = delete;

  void* instance_handle = nullptr;
  ApplicationWindow* application_window = nullptr;
  InstanceLock single_instance_mutex;
  std::atomic<uint8_t> full_screen{0};
  uint8_t save_enabled = 0;
  uint8_t load_enabled = 0;
  std::atomic<uint8_t> quit_request{0};
  std::array<int32_t, kGlobalFlagCount> GlobalFlag{};
  // nullopt is a variable that holds no text (it is stored so in "System.dat").
  std::array<std::optional<std::string>, kGlobalStringCount> GlobalString;
  // The special string variable "主人公".
  std::optional<std::string> protagonist_name;
  KeyList KeyInSkipKeys;
  KeyList SkipKeys;
  KeyList DecideKeys;
  KeyList WindowEraseKeys;
  KeyList HistoryModeKeys;
  // Previous item, next item, previous page, next page of the history viewer.
  std::array<uint32_t, 4> history_navigation_keys{};
  KeyList SelectPrevKeys;
  KeyList SelectNextKeys;
  std::atomic<int32_t> text_speed{0};
  std::atomic<int32_t> auto_speed{0};
  std::atomic<uint8_t> skip_mode{0};
  std::atomic<uint8_t> read_skip_mode{0};
  int32_t desktop_bits_per_pixel = 0;
  int32_t desktop_height = 0;
  int32_t desktop_width = 0;
  std::atomic<int32_t> transition_mode{0};
  int32_t transition_skip = 0;
  std::vector<int32_t> silenced_sounds;
  std::atomic<uint8_t> load_request{0};
  // Written before load_request is set; read after it was seen set.
  std::atomic<int32_t> load_slot{0};
  std::atomic<uint8_t> restart_request{0};
  std::atomic<uint8_t> closing_request{0};
  std::atomic<uint8_t> auto_mode{0};
  int32_t cd_mode = 0;
  std::string cd_drive_name;
  int32_t default_font_effect = 0;
  int32_t default_shadow_color = 0;
  int32_t default_border_color = 0;
  int32_t default_text_window_group_count = 0;
  std::array<int32_t, kDefaultTextWindowGroupCapacity> default_text_window_group{};
  std::array<int32_t, 2> history_voice_numbers{};
  std::array<uint32_t, kTimerCount> timers{};
  std::array<int32_t, kSelectSettingCount> select_settings{};
  int32_t window_width = 0;
  int32_t window_height = 0;
  int32_t default_key_in_sound_stop = 0;
  int32_t ruby_font = 0;
  std::atomic<const Cursor*> normal_cursor{nullptr};
  std::atomic<const Cursor*> select_cursor{nullptr};
  // [kCursorNormal], [kCursorSelect]; at most kCursorNameMax bytes each.
  std::array<std::string, 2> cursor_load_names;
  std::array<std::string, 2> ini_cursor_names;
  int32_t transition_wait_type = 0;
  int32_t comment_start_length = 0;
  uint8_t select_point_save = 0;
  uint8_t history_in_save_files = 0;
  uint8_t history_complete_pages_only = 0;
  // Empty while none is set; otherwise it ends with a backslash.
  std::string save_folder;
  uint8_t file_write_false_continue = 0;
  int32_t history_rows_margin = 0;
  int32_t history_line_margin = 0;
  int32_t history_voice_icon_position_type = 0;
  int32_t history_voice_icon_x = 0;
  int32_t history_voice_icon_y = 0;
  uint8_t popup_menu_without_view_mode = 0;
  uint8_t popup_menu_without_history_mode = 0;
  uint8_t skip_draw_smooth = 0;
  uint8_t select_id_auto_set = 0;
  int32_t font_shadow_thickness = 0;
  int32_t font_border_thickness = 0;
  uint8_t key_wait_icon_in_save_files = 0;
  uint8_t mouse_cursor_in_save_files = 0;
  uint8_t save_files_without_script_data = 0;
  uint8_t history_exit_to_next = 0;
  std::vector<int32_t> layers_without_transmittance;
  std::vector<int32_t> layers_without_layer_record;
  std::vector<int32_t> layers_without_file;
  std::vector<int32_t> sprites_without_graphic_attribute;
  // Seconds played in earlier sessions, and the clock (ms) when this one began.
  uint32_t play_time_base = 0;
  uint32_t play_time_start = 0;
  // Set by the GameThread, read by the game window's procedure.
  std::atomic<int32_t> cursor_auto_hide_time{0};
  uint8_t cancel_on_click_auto = 0;
  uint8_t cancel_on_click_read_skip = 0;
  uint8_t cancel_on_click_skip = 0;
  int32_t already_read_text_color = 0;
  // 0 GDI, 1 Direct3D.
  uint32_t renderer_in_use = 0;
  uint32_t configured_renderer = 0;
  uint8_t keep_display_mode_in_full_screen = 0;
  uint8_t wait_for_vertical_blank = 0;
  // CP932 characters that may not begin a line.
  std::string line_head_characters;
  int32_t auto_mode_char_wait = 0;
  int32_t auto_mode_char_wait_sum = 0;
  // Kept in "System.dat": whether Select and MouseSelect start with the first item current,
  // and two reserved values carried from the file read at start-up to every write.
  uint8_t select_first_current = 0;
  uint8_t mouse_select_first_current = 0;
  std::array<int32_t, 2> system_data_reserved{};
};

// The process-wide instance.
SystemEnvironment& SystemEnvironmentGet();

// The defaults of every field; the first thing start-up does.
void SystemEnvironmentInitialize(SystemEnvironment& environment, void* instance_handle);
// Frees the texts and lists.
void SystemEnvironmentRelease(SystemEnvironment& environment);
// Seconds played: the base plus the time since the start, in unsigned 32-bit arithmetic.
uint32_t PlayTimeGet(const SystemEnvironment& environment, uint32_t now_ms);
// A quit, load, restart or close is asked for: every wait gives way to it.
bool SystemRequestPending(const SystemEnvironment& environment);

}  // namespace tarn
