#pragma once

// The one interpreter state of the process: the frame stack, the script variables and the
// settings that commands keep between instructions. Everything here belongs to the GameThread,
// except that the UI thread reads and writes it while it saves from the menu with the run gate
// reset.
//
// The members owned by the history and system-area subsystems (the history settings and ring,
// the AreaRecords and ScriptArea list) join this structure with those subsystems.

#include <array>
#include <atomic>
#include <cstdint>
#include <list>
#include <string>

#include "script/area_record.h"

#include "platform/sync.h"
#include "savedata/interpreter_state_directory.h"
#include "script/history_ring.h"
#include "script/script_frame.h"
#include "script/script_value.h"
#include "sound/sound_manager.h"

namespace tarn {

class GraphicLayer;
class GraphicLayerManager;

inline constexpr int32_t kFlagCount = 65536;
inline constexpr int32_t kStringCount = 65536;
inline constexpr int kKeyWaitGraphicLayerCount = 16;

inline constexpr uint32_t kSelectFunctionMaskDefault = 0x7F;
inline constexpr uint32_t kMouseSelectFunctionMaskDefault = 0;
inline constexpr uint32_t kKeyWaitFunctionMaskDefault = 0x7FF;
inline constexpr int32_t kHistoryPageSizeDefault = 2;
inline constexpr int32_t kSelectTransitionTypeDefault = 2;
inline constexpr int32_t kSelectTransitionParameterDefault = -1;
inline constexpr size_t kHistoryVoiceGroupMax = 32;

enum class ChoiceRunning : uint32_t { None = 0, Select = 1, MouseSelect = 2 };

struct ScriptContext {
  ScriptContext();
  ~ScriptContext();
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  ScriptFrame* first_frame = nullptr;
  ScriptFrame* current_frame = nullptr;

  GraphicLayer* text_window_layer = nullptr;
  int32_t text_window_layer_number = 0;
  GraphicLayerManager* layer_manager = nullptr;
  SoundManager sound_manager;

  int32_t cd_track = 0;
  int32_t cd_play_mode = 0;

  std::array<int32_t, kFlagCount> flags{};
  std::array<ScriptText, kStringCount> strings;
  // "tempglobalstring" and "汎用文字変数".
  ScriptText temp_global_string;
  ScriptText general_string;
  ScriptText index_text;

  uint8_t forced_skip = 0;
  // Whether the instruction now running had run before.
  uint8_t read_mark = 0;
  // Manual reset, created signalled; the GameThread waits for it before every instruction.
  Event run_gate{true, true};
  // Above 0 while the GameThread stands at the run gate or blocks in a wait: a save from the
  // menu waits for it, so that it writes the state the game resumes from.
  std::atomic<int32_t> standing_still{0};
  ChoiceRunning choice_running = ChoiceRunning::None;
  int32_t select_transition_type = kSelectTransitionTypeDefault;
  int32_t select_transition_parameter = kSelectTransitionParameterDefault;
  uint32_t select_function_mask = kSelectFunctionMaskDefault;
  uint32_t mouse_select_function_mask = kMouseSelectFunctionMaskDefault;
  uint32_t key_wait_function_mask = kKeyWaitFunctionMaskDefault;
  uint8_t interrupt_block_running = 0;
  int32_t key_wait_icon_number = 0;

  ScriptText sub_menu_script_name;
  uint8_t sub_menu = 0;
  uint8_t draw_stop_pending = 0;
  uint8_t key_wait_icon_shown = 0;
  int32_t history_page_size = kHistoryPageSizeDefault;

  std::array<int32_t, kKeyWaitGraphicLayerCount> key_wait_graphic_show_layers{};
  int32_t key_wait_graphic_show_count = 0;
  std::array<int32_t, kKeyWaitGraphicLayerCount> key_wait_graphic_hide_layers{};
  int32_t key_wait_graphic_hide_count = 0;

  // "AlreadyNoWaitModeSet": read text is shown at once.
  uint8_t already_no_wait = 0;
  // TAB-separated voice files played since the last page was recorded; empty: none.
  std::string pending_voice_text;
  HistoryRing history;
  uint8_t history_window = 0;
  int32_t history_window_layer_number = 0;
  uint8_t history_colour_custom = 0;
  std::array<int32_t, 2> history_colours{};

  // The system areas and the script areas (in creation order).
  std::array<AreaRecord, kAreaRecordCount> area_records{};
  std::list<ScriptArea> script_areas;
  // Set by every click wait; the next voice play reads and clears it.
  uint8_t wait_passed = 0;
  // The TTE choice variants: running, and when the wait began.
  uint8_t tte_running = 0;
  uint32_t tte_start = 0;

  // 0 once a click wait began, 1 once a choice began (NowScriptStateGet).
  int32_t script_state = 0;
  // Reaction time (ms) of the last timed wait of the TTE kind, 0 none; `TTE` reads and clears it.
  uint32_t tte_value = 0;
  // Plays of sounds in these groups are voices of the history.
  std::array<int32_t, kHistoryVoiceGroupMax> history_voice_groups{};
  int32_t history_voice_group_count = 0;
  // The replay icon beside pages with a voice: patterns of the source layer's graphic, -1 none.
  uint8_t history_voice_icon_set = 0;
  int32_t history_voice_icon_layer = 0;
  int32_t history_voice_icon_normal = -1;
  int32_t history_voice_icon_hover = -1;

  // The save directory of the last save or load.
  InterpreterStateDirectory state_directory;
};

// Run at construction and when a game restarts: the history cleared,
// the select transition back to type 2 with parameter -1, key-wait icon hidden, no forced skip.
void ScriptContextInit(ScriptContext& context);
// Clears and frees every frame from the current one down.
void ScriptContextFramesClear(ScriptContext& context);

// The layer with that number in the context's manager, or null.
GraphicLayer* ContextLayerFind(ScriptContext& context, int32_t layer_number);
// Makes the layer of that number the context's text window. The number is taken in any case,
// the layer only when it exists; true when it exists.
bool TextWindowSelect(ScriptContext& context, int32_t layer_number);

// The GameThread stands still while this lives (a wait that blocks for the reader); a wait
// that ends while the run gate is reset holds at the gate before it acts.
class ScriptStandStill {
 public:
  explicit ScriptStandStill(ScriptContext& context) : context_(context) {
    ++context_.standing_still;
  }
  ~ScriptStandStill() {
    context_.run_gate.Wait();
    --context_.standing_still;
  }
  ScriptStandStill(const ScriptStandStill&) = delete;
  ScriptStandStill& operator=(const ScriptStandStill&) = delete;

 private:
  ScriptContext& context_;
};

}  // namespace tarn
