/*
 * Builds, fills and empties the one settings object that the UI thread and the game thread share.
 * SystemEnvironmentGet hands out the object, and SystemEnvironmentInitialize must run before other
 * threads use it, because it writes the fields one by one without a lock and many of them are
 * plain values. The tick stored there is the start from which PlayTimeGet counts, and the request
 * flags cleared there are the ones SystemRequestPending polls.
 */
#include "shell/system_environment.h"

#include "platform/cursor.h"
#include "platform/sync.h"
#include "platform/win_constants.h"

namespace tarn {

namespace {

constexpr int32_t kDefaultTextSpeedMs = 30;
constexpr int32_t kDefaultAutoSpeedMs = 1000;
constexpr int32_t kDefaultTransitionMode = 2;
constexpr int32_t kDefaultFontEffect = 2;
constexpr int32_t kDefaultWindowWidth = 640;
constexpr int32_t kDefaultWindowHeight = 480;
constexpr int32_t kDefaultHistoryRowsMargin = 30;
constexpr int32_t kDefaultHistoryVoiceIconPositionType = 9;
constexpr int32_t kDefaultFontThickness = 2;
constexpr int32_t kNoAlreadyReadColor = -1;
// In the order of the kSelect indexes: the two kSelectAlready colours are -1, the default, and the
// closing 30 is kSelectPitchY.
constexpr std::array<int32_t, kSelectSettingCount> kDefaultSelectSettings = {
    0x030303, 0xFFFFFF, -1, -1, 0, 0, 0, 0, 0, 0, 0, 30};

// Fills keys from index 0 and leaves count as their number, so the keys given must fit the array
// of a KeyList.
KeyList KeyListOf(std::initializer_list<uint32_t> keys) {
  KeyList list;
  for (uint32_t key : keys) list.keys[list.count++] = key;
  return list;
}

}  // namespace

// Constructed on the first call, which the language guards against two threads arriving together.
// Until SystemEnvironmentInitialize runs, the fields hold their member initialisers, for example a
// text_speed of 0.
SystemEnvironment& SystemEnvironmentGet() {
  static SystemEnvironment environment;
  return environment;
}

// Assigns every field but single_instance_mutex, so an instance lock taken earlier keeps its
// state.
void SystemEnvironmentInitialize(SystemEnvironment& env, void* instance_handle) {
  env.instance_handle = instance_handle;
  env.application_window = nullptr;
  env.full_screen = 0;
  env.save_enabled = 0;
  env.load_enabled = 0;
  env.quit_request = 0;
  env.GlobalFlag.fill(0);
  for (auto& text : env.GlobalString) text.reset();
  // An empty text, not nullopt: unlike the GlobalString entries above, the name starts as a
  // variable that holds a text.
  env.protagonist_name = std::string();
  env.KeyInSkipKeys = KeyListOf({VK_CONTROL});
  env.SkipKeys = KeyList();
  env.DecideKeys = KeyListOf({VK_RETURN});
  env.WindowEraseKeys = KeyListOf({VK_SPACE});
  env.HistoryModeKeys = KeyListOf({VK_LEFT, VK_PRIOR});
  env.history_navigation_keys = {VK_LEFT, VK_RIGHT, VK_PRIOR, VK_NEXT};
  env.SelectPrevKeys = KeyListOf({VK_UP});
  env.SelectNextKeys = KeyListOf({VK_DOWN});
  env.text_speed = kDefaultTextSpeedMs;
  env.auto_speed = kDefaultAutoSpeedMs;
  env.skip_mode = 0;
  env.read_skip_mode = 0;
  // 0 stands for a depth not yet known; FullScreenLeave in window.cpp refuses only depths 1 to 8,
  // so 0 passes there.
  env.desktop_bits_per_pixel = 0;
  env.desktop_height = 0;
  env.desktop_width = 0;
  env.transition_mode = kDefaultTransitionMode;
  env.transition_skip = 0;
  env.silenced_sounds.clear();
  env.load_request = 0;
  env.load_slot = 0;
  env.restart_request = 0;
  env.closing_request = 0;
  env.auto_mode = 0;
  env.cd_mode = 0;
  env.cd_drive_name.clear();
  env.default_font_effect = kDefaultFontEffect;
  env.default_shadow_color = 0;
  env.default_border_color = 0;
  env.default_text_window_group_count = 0;
  env.default_text_window_group.fill(0);
  env.history_voice_numbers.fill(0);
  env.timers.fill(0);
  env.select_settings = kDefaultSelectSettings;
  env.window_width = kDefaultWindowWidth;
  env.window_height = kDefaultWindowHeight;
  env.default_key_in_sound_stop = 0;
  env.ruby_font = 0;
  env.normal_cursor = CursorSystemArrow();
  env.select_cursor = nullptr;
  for (auto& name : env.cursor_load_names) name.clear();
  for (auto& name : env.ini_cursor_names) name.clear();
  env.transition_wait_type = 0;
  env.comment_start_length = 0;
  env.select_point_save = 0;
  env.history_in_save_files = 1;
  env.history_complete_pages_only = 0;
  env.save_folder.clear();
  env.file_write_false_continue = 0;
  env.history_rows_margin = kDefaultHistoryRowsMargin;
  env.history_line_margin = 0;
  env.history_voice_icon_position_type = kDefaultHistoryVoiceIconPositionType;
  env.history_voice_icon_x = 0;
  env.history_voice_icon_y = 0;
  env.popup_menu_without_view_mode = 0;
  env.popup_menu_without_history_mode = 0;
  env.skip_draw_smooth = 0;
  env.select_id_auto_set = 0;
  env.font_shadow_thickness = kDefaultFontThickness;
  env.font_border_thickness = kDefaultFontThickness;
  env.key_wait_icon_in_save_files = 0;
  env.mouse_cursor_in_save_files = 0;
  env.save_files_without_script_data = 0;
  env.history_exit_to_next = 0;
  env.layers_without_transmittance.clear();
  env.layers_without_layer_record.clear();
  env.layers_without_file.clear();
  env.sprites_without_graphic_attribute.clear();
  env.play_time_base = 0;
  env.play_time_start = TickCountGet();
  env.cursor_auto_hide_time = 0;
  env.cancel_on_click_auto = 1;
  env.cancel_on_click_read_skip = 1;
  env.cancel_on_click_skip = 1;
  env.already_read_text_color = kNoAlreadyReadColor;
  env.renderer_in_use = 0;
  env.configured_renderer = 0;
  env.keep_display_mode_in_full_screen = 0;
  env.wait_for_vertical_blank = 0;
  env.line_head_characters = std::string(kLineHeadCharactersDefault);
  env.auto_mode_char_wait = 0;
  env.auto_mode_char_wait_sum = 0;
  env.select_first_current = 0;
  env.mouse_select_first_current = 0;
  env.system_data_reserved = {};
}

// Leaves the string variables and the name as nullopt and the lists empty; flags, key lists,
// cursors and handles keep their values.
void SystemEnvironmentRelease(SystemEnvironment& env) {
  env.save_folder.clear();
  env.protagonist_name.reset();
  for (auto& text : env.GlobalString) text.reset();
  env.layers_without_transmittance.clear();
  env.layers_without_layer_record.clear();
  env.layers_without_file.clear();
  env.sprites_without_graphic_attribute.clear();
}

// The unsigned subtraction stays right when the tick count wraps: start 0xFFFFF000 and now
// 0x00001000 give 0x2000, which is 8192 ms or 8 whole seconds. With a base of 100 the result is
// 108. The part of a second is dropped.
uint32_t PlayTimeGet(const SystemEnvironment& environment, uint32_t now_ms) {
  return environment.play_time_base + (now_ms - environment.play_time_start) / 1000;
}

// Reads the four atomics one after the other without a lock; a request set just after its flag was
// read is seen at the next call, so waits have to ask repeatedly.
bool SystemRequestPending(const SystemEnvironment& environment) {
  return environment.quit_request || environment.load_request || environment.restart_request ||
         environment.closing_request;
}

}  // namespace tarn
