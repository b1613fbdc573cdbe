/*
 * Holds the script at the end of a page until the reader goes on, and hides the text window until
 * a click. KeyWait::Run first tries to pass the wait in a skip mode; otherwise it shows icons and
 * layers, builds the list of input areas and loops. Each round of the loop blocks in Pass, lets
 * Cancel switch running modes off and has Dispatch act on the area's id. These steps share retry_,
 * which asks for another round, and timeout_, which counts only in auto mode. Leave then puts the
 * screen, voices and click counters in order for the next command.
 */
#include "interaction/key_wait.h"

#include <algorithm>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "interaction/history.h"
#include "interaction/input_area.h"
#include "interaction/mode_icon.h"
#include "interaction/reading_mode.h"
#include "interaction/wait_system_areas.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "script/script_file.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "shell/global_objects.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"
#include "sound/sound_lock.h"
#include "sound/sound_manager.h"

namespace tarn {

namespace {

constexpr int32_t kKeyWaitIconCornerInset = 30;
constexpr int32_t kIdGoOn = 1;
constexpr int32_t kIconPlayLooping = 2;
// While a voice plays in auto mode, the wait wakes at this interval to see whether it has ended.
constexpr uint32_t kVoiceProbeMs = 100;
constexpr uint32_t kWheelGuardMs = 500;
constexpr int32_t kVoiceFadeMs = 100;
constexpr int64_t kTimeoutMax = 0x7FFFFFFF;
// Contains counts all four edges as inside, so a rectangle from the smallest to the largest
// int32_t holds every point, even one outside the window.
constexpr int32_t kPlaneMin = INT32_MIN;
constexpr int32_t kPlaneMax = INT32_MAX;
constexpr int kWaitRecords[] = {kAreaHistoryMode,     kAreaSkip,
                                kAreaAlreadySkip,     kAreaAutoMode,
                                kAreaAutoModeExecute, kAreaWindowErase};

// Null when there is no manager or no such layer. Callers hold the render lock for as long as they
// use the pointer, and keep numbers rather than pointers across a wait.
GraphicLayer* LayerOf(ScriptContext& context, int32_t number) {
  return context.layer_manager == nullptr ? nullptr
                                          : GraphicLayerFind(*context.layer_manager, number);
}

bool TextWindowVisible(ScriptContext& context) {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = LayerOf(context, context.text_window_layer_number);
  return layer != nullptr && layer->visible != 0;
}

// A sound of an auto-wait group, not silenced, playing once: a voice the wait waits out.
template <typename Visit>
void AutoWaitSounds(SoundManager& manager, Visit visit) {
  // Callers hold the sound lock for the whole walk. The visitor may stop or fade a sound but must
  // not let go of the lock, which is why VoicesFadeOut only collects ids here.
  for (const std::unique_ptr<SoundObject>& sound : manager.Sounds()) {
    if (sound == nullptr || !manager.AutoModeWaitCheck(sound->id)) continue;
    if (sound->StatusGet() != kSoundStatusPlaying) continue;
    visit(*sound);
  }
}

// Sounds of a silent group do not hold up auto mode, though the stop and fade functions below
// still act on them.
bool VoicePlays(SoundManager& manager) {
  SoundLockGuard guard(SoundLock());
  bool plays = false;
  AutoWaitSounds(manager, [&](SoundObject& sound) {
    if (!manager.SilentGroupCheck(sound.id)) plays = true;
  });
  return plays;
}

bool InputStopsVoices() {
  // Stored inverted: 0 means input stops the voices.
  return SystemEnvironmentGet().default_key_in_sound_stop != 1;
}

// Cuts the voices without a fade and without sparing area sounds; used when a skip passes the wait
// and no area has been built.
void VoicesStopNow(SoundManager& manager) {
  SoundLockGuard guard(SoundLock());
  AutoWaitSounds(manager, [](SoundObject& sound) { sound.Stop(); });
}

// Starts the fade and returns, so the history viewer opens without waiting for silence. Each sound
// stops by itself when its fade ends.
void VoicesFadeStart(SoundManager& manager) {
  SoundLockGuard guard(SoundLock());
  AutoWaitSounds(manager,
                 [](SoundObject& sound) { sound.FadeStart(0, kVoiceFadeMs, SoundFadeEnd::Stop); });
}

// The hover, click and disabled-click sounds of the wait's own areas go on playing.
std::set<int32_t> AreaSoundNumbers(const ScriptContext& context) {
  std::set<int32_t> numbers;
  auto add = [&](const AreaRecord& record) {
    if (!record.Defined()) return;
    for (int word : {kAreaHoverSound, kAreaClickSound, kAreaDisabledClickSound}) {
      numbers.insert(record.words[size_t(word)]);
    }
  };
  for (int index : kWaitRecords) add(context.area_records[size_t(index)]);
  for (const ScriptArea& area : context.script_areas) add(area.record);
  return numbers;
}

// StopToFade lets go of the sound lock while it waits, so the ids are taken first.
void VoicesFadeOut(ScriptContext& context) {
  SoundManager& manager = context.sound_manager;
  const std::set<int32_t> spared = AreaSoundNumbers(context);
  std::vector<int32_t> ids;
  {
    SoundLockGuard guard(SoundLock());
    AutoWaitSounds(manager, [&](SoundObject& sound) {
      if (spared.count(sound.id) == 0) ids.push_back(sound.id);
    });
  }
  for (int32_t id : ids) {
    // The lock is taken anew for each sound and the id looked up again, because a sound may have
    // gone while an earlier one was fading.
    SoundLockGuard guard(SoundLock());
    if (SoundObject* sound = manager.SoundFind(id)) sound->StopToFade(kVoiceFadeMs);
  }
}

// One object serves one run of the wait. The sprites belong to their layers; sprites_ and icon_
// only remember which ones Leave has to take out again.
class KeyWait {
 public:
  explicit KeyWait(ScriptContext& context)
      : context_(context),
        window_(GameWindowGet()),
        environment_(SystemEnvironmentGet()),
        list_(window_, &context.sound_manager) {}

  void Run();

 private:
  void PendingInputTake();
  bool SkipShortcut();
  void IconsAndLayersShow();
  void KeyWaitIconShow();
  void KeyWaitIconRemove();
  void ListBuild();
  void Loop();
  int32_t Pass();
  bool Cancel(int32_t& id);
  bool Dispatch(int32_t id);
  void AutoSwitch();
  bool SubMenuStart();
  bool ScriptAreaStart(int32_t id);
  void ScriptStarted(bool keep_voices);
  void HistorySequence();
  void Leave();

  ScriptContext& context_;
  GameWindow& window_;
  SystemEnvironment& environment_;
  InputAreaList list_;
  std::vector<Sprite*> sprites_;
  Sprite* icon_ = nullptr;
  // Layers the show and hide lists changed: number and the visibility they had.
  std::vector<std::pair<int32_t, uint8_t>> changed_layers_;
  WaitSystemIds ids_;
  // Shares the id kIdGoOn with the area covering the whole plane, so only comparing this pointer
  // with list_.chosen tells a wheel turn from a click.
  InputArea* wheel_down_ = nullptr;
  uint32_t timeout_ = kInfinite;
  // Set when the loop must run another round instead of ending the wait; Pass clears it at the
  // start of each round.
  bool retry_ = false;
  bool voice_ = false;
  bool timed_out_ = false;
  // Set when a started script asks for the voices to go on; Leave then skips the fade.
  bool keep_voices_ = false;
  std::optional<uint32_t> history_closed_at_;
};

// Step 1: the click that finished a line neither ends this wait nor leaves a skip mode running.
void KeyWait::PendingInputTake() {
  // Has to come before SkipShortcut, which would otherwise still see the skip mode that this click
  // is meant to end. Freshness is read before the counters are consumed.
  if (WaitSkipCheck(context_) && (window_.decide_key.Fresh() || window_.left_button.Fresh())) {
    environment_.skip_mode = 0;
    environment_.read_skip_mode = 0;
  }
  window_.decide_key.Consume();
  window_.left_button.Consume();
}

// Step 3: a skip mode or a held skip key passes the wait at once.
bool KeyWait::SkipShortcut() {
  // Comes before any icon, layer change or area, so Run can return without Leave: there is nothing
  // on screen to take back.
  if (!WaitSkipCheck(context_)) return false;
  WindowUpdateLocked(window_);
  std::this_thread::yield();
  if (InputStopsVoices()) VoicesStopNow(context_.sound_manager);
  return true;
}

// Steps 4 and 5.
void KeyWait::IconsAndLayersShow() {
  ModeIconsUpdate(context_, environment_.auto_mode, environment_.read_skip_mode,
                  environment_.skip_mode);
  const bool shown = AlreadyIconShownCheck(context_);
  if (context_.read_mark != 0 && !shown) ModeIconShow(context_, kModeIconAlready);
  if (context_.read_mark == 0 && shown) ModeIconRemove(context_, kModeIconAlready);
  RecursiveLockGuard guard(RenderLockGet());
  auto apply = [&](const auto& numbers, int32_t count, uint8_t visible) {
    for (int32_t i = 0; i < std::clamp(count, 0, int32_t(numbers.size())); ++i) {
      GraphicLayer* layer = LayerOf(context_, numbers[size_t(i)]);
      // A layer already in the wanted state is not noted, so Leave does not touch it. The clamp
      // above makes a negative count change nothing and keeps a large one inside the array.
      if (layer == nullptr || layer->visible == visible) continue;
      changed_layers_.emplace_back(layer->number, layer->visible);
      GraphicLayerVisibleSet(*layer, visible);
    }
  };
  apply(context_.key_wait_graphic_show_layers, context_.key_wait_graphic_show_count, 1);
  apply(context_.key_wait_graphic_hide_layers, context_.key_wait_graphic_hide_count, 0);
}

// Step 7: the blinking icon of the system graphic in the text window.
void KeyWait::KeyWaitIconShow() {
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = LayerOf(context_, context_.text_window_layer_number);
  if (layer == nullptr) return;
  // Without the icon the layer is still invalidated below. The test for icon_ keeps a second call
  // from adding a second sprite.
  if (context_.key_wait_icon_shown == 1 && icon_ == nullptr) {
    int32_t x = 0, y = 0;
    KeyWaitIconPosition(*layer, x, y);
    auto sprite = std::make_unique<Sprite>();
    if (SpriteGraphicBind(*sprite, &SystemGraphicGet(), context_.key_wait_icon_number, x, y,
                          kIconPlayLooping, 1)) {
      // The raw pointer is taken first because SpriteAdd receives the owning pointer itself and
      // may empty it. icon_ is set only when the layer has accepted the sprite.
      Sprite* raw = sprite.get();
      if (SpriteAdd(*layer, sprite)) icon_ = raw;
    }
  }
  GraphicLayerInvalidate(*layer);
}

// May be called repeatedly: HistorySequence takes the icon away before the viewer opens, and Leave
// calls this again whether or not it came back.
void KeyWait::KeyWaitIconRemove() {
  if (icon_ == nullptr) return;
  std::vector<Sprite*> icon{icon_};
  icon_ = nullptr;
  AreaSpritesRemove(context_, icon);
}

void KeyWait::ListBuild() {
  // A click anywhere and a wheel turn down both yield id 1. The system areas are numbered from 2,
  // so they cannot be mistaken for going on.
  InputAreaRectSet(*InputAreaCreate(list_, kIdGoOn), kPlaneMin, kPlaneMin, kPlaneMax, kPlaneMax);
  wheel_down_ = InputAreaCreate(list_, kIdGoOn);
  InputAreaButtonSet(*wheel_down_, kButtonWheelDown);
  WaitSystemOffer offer;
  offer.mask = context_.key_wait_function_mask;
  offer.first_id = kIdGoOn + 1;
  offer.click_wait = true;
  offer.sub_menu = true;
  ids_ = WaitSystemAreasAdd(context_, list_, sprites_, offer);
}

// Steps 10.1 and 10.2: one wait of the list; -1 for a time-out or a wake-up.
int32_t KeyWait::Pass() {
  retry_ = false;
  voice_ = false;
  // After a time-out the current area is kept, so the repeated voice probes do not make the list
  // forget which area is hovered.
  if (!timed_out_) list_.current = list_.chosen = nullptr;
  list_.woken = 0;
  int32_t id = kNoArea;
  // A menu save need not wait for this thread while it waits for the reader.
  ScriptStandStill still(context_);
  // Without auto mode timeout_ is ignored and only input or a wake-up ends the wait.
  if (environment_.auto_mode == 0) {
    id = InputAreaListWaitForever(list_);
    timed_out_ = false;
  } else {
    // Suppose the time-out was 3500 ms and a voice is playing: it becomes 100 ms, and each expiry
    // sets retry_. Once the voice stops, the running probe expires and one more round of 100 ms
    // passes without a voice, so the page goes on about 100 to 200 ms after the voice ends,
    // whatever the 3500 ms were.
    if (VoicePlays(context_.sound_manager)) {
      voice_ = true;
      timeout_ = kVoiceProbeMs;  // from now on the wait follows the voice
    }
    id = InputAreaListWait(list_, timeout_);
    timed_out_ = list_.wait_result == kWaitTimedOut;
    if (timed_out_) {
      // After a time-out the list can still return the id of the hovered area, which the reader
      // did not choose, so it is dropped.
      id = kNoArea;
      if (voice_) retry_ = true;
    }
  }
  return id;
}

// Step 10.3. A wake-up is no input of the reader's: a mode just switched on from the menu or a
// key must stay on, so it bypasses the cancels. True when the id was the reader's.
bool KeyWait::Cancel(int32_t& id) {
  if (timed_out_ || list_.woken != 0 || id == kNoArea) return false;
  // Auto mode is left alone here because SubMenuStart checks it: with auto mode on, the choice
  // ends that mode instead of opening the menu.
  if (id == ids_.sub_menu) {
    environment_.skip_mode = 0;
    environment_.read_skip_mode = 0;
    return true;
  }
  // The input is used up by ending auto mode: the id is dropped and the wait repeats. This also
  // keeps a choice of the auto area from switching the mode straight back on in Dispatch.
  if (environment_.cancel_on_click_auto != 0 && environment_.auto_mode != 0) {
    id = kNoArea;
    retry_ = true;
    environment_.auto_mode = 0;
  }
  // The mode's own area is spared because Dispatch toggles the mode. Clearing it here first would
  // turn 1 into 0 and the toggle would make it 1 again, so the reader could never switch it off.
  // The same holds for skip_mode below.
  if (environment_.cancel_on_click_read_skip != 0 && id != ids_.read_skip) {
    environment_.read_skip_mode = 0;
  }
  if (environment_.cancel_on_click_skip != 0 && id != ids_.skip) environment_.skip_mode = 0;
  return true;
}

void KeyWait::AutoSwitch() {
  environment_.auto_mode = environment_.auto_mode ? 0 : 1;
  retry_ = true;
  // When auto mode has just been switched on and no voice plays, the next round times out at once
  // and the page goes on. With a voice, Pass replaces the 0 by its probe interval; when the mode
  // was switched off, the value is not used.
  timeout_ = 0;
  WaitAutoAreaAdd(context_, list_, sprites_, ids_.auto_mode);
}

void KeyWait::ScriptStarted(bool keep_voices) {
  // Called after the new script has been started, so that its frame is the one marked. Dispatch
  // refuses the history in a frame with this mark.
  if (context_.current_frame != nullptr) context_.current_frame->system_script = 1;
  keep_voices_ = keep_voices;
}

bool KeyWait::SubMenuStart() {
  if (environment_.auto_mode != 0) {
    environment_.auto_mode = 0;
    return false;
  }
  ScriptFrame* frame = context_.current_frame;
  if (!WaitSubMenuAllowed(context_)) return false;
  // The wait runs again when the menu returns.
  frame->next_pc = frame->pc;
  // Written after next_pc has been set back and before the menu script is called, so the snapshot
  // is taken at this wait and not inside the menu.
  SaveDataNamedWrite(kSnapshotFileName, context_, nullptr);
  const std::string name = *context_.sub_menu_script_name;
  ScriptFileCall(context_, name);
  ScriptStarted((context_.sub_menu & 1) != 0);
  return true;
}

bool KeyWait::ScriptAreaStart(int32_t id) {
  const ScriptArea* node = WaitScriptAreaFor(context_, ids_, id);
  if (node == nullptr) return false;
  ScriptFrame* frame = context_.current_frame;
  if (frame == nullptr) return false;
  // As with the sub menu, the wait command runs again once the area's script returns, and the
  // snapshot is taken before the new frame is pushed.
  frame->next_pc = frame->pc;
  SaveDataNamedWrite(kSnapshotFileName, context_, nullptr);
  ScriptFrame* started = ScriptFramePush(context_);
  if (started == nullptr) return false;
  ScriptFileLoad(*started, *node->script_name);
  context_.script_state = 0;
  // Bit 0 of the record's flags lets the voices play on while the script runs; for flags of 3 the
  // test gives 1, for 2 it gives 0.
  ScriptStarted((uint32_t(node->record.words[kAreaFlags]) & 1) != 0);
  return true;
}

// Step 11.
void KeyWait::HistorySequence() {
  const bool icon_was_shown = icon_ != nullptr;
  KeyWaitIconRemove();
  VoicesFadeStart(context_.sound_manager);
  // Numbers of the layers whose page had not been recorded. Only these get their flag set back to
  // 0 afterwards; a layer recorded earlier keeps its mark, or its page could be recorded twice.
  std::vector<int32_t> unrecorded;
  const int32_t count = std::clamp(environment_.default_text_window_group_count, 0,
                                   int32_t(environment_.default_text_window_group.size()));
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t i = 0; i < count; ++i) {
      GraphicLayer* layer = LayerOf(context_, environment_.default_text_window_group[size_t(i)]);
      if (layer != nullptr && layer->historyRecorded == 0) unrecorded.push_back(layer->number);
    }
  }
  // The page on screen is the viewer's newest for this run; the next page feed records it.
  const HistoryMark mark = HistoryMarkTake(context_);
  HistoryEntryRecord(context_, count, environment_.default_text_window_group.data());
  HistoryModeRun(context_);
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t number : unrecorded) {
      if (GraphicLayer* layer = LayerOf(context_, number)) layer->historyRecorded = 0;
    }
  }
  HistoryEntryUndo(context_, mark);
  // Taken after the viewer has returned, so the wheel guard in Loop counts from its closing and
  // not from its opening.
  history_closed_at_ = TickCountGet();
  if (icon_was_shown) KeyWaitIconShow();
}

// Step 10.6: true when the wait ends.
bool KeyWait::Dispatch(int32_t id) {
  // For actions that leave the reader on the same page: the wait repeats, unless a system request
  // is pending, which ends it.
  const auto go_on = [&] {
    retry_ = !SystemRequestPending(environment_);
    return !retry_;
  };
  // No area means a time-out, a wake-up or an input already used up. It ends the wait unless Pass,
  // Cancel or the wheel guard has asked for another round.
  if (id == kNoArea || id == kIdGoOn) return !retry_;
  if (id == ids_.hide) {
    // With the text window already out of sight there is nothing to hide, so the choice counts
    // like a click to go on.
    if (!TextWindowVisible(context_)) return !retry_;
    if (environment_.auto_mode != 0) {
      environment_.auto_mode = 0;
    } else {
      TextWindowHideUntilClick(context_);
    }
    return go_on();
  }
  if (id == ids_.history) {
    const ScriptFrame* frame = context_.current_frame;
    if (!TextWindowVisible(context_) || frame == nullptr || frame->system_script != 0) {
      return !retry_;
    }
    HistorySequence();
    return go_on();
  }
  // Ends the wait whichever way the toggle went, so switching skip mode off also moves on to the
  // next page.
  if (id == ids_.skip) {
    environment_.skip_mode = environment_.skip_mode ? 0 : 1;
    return true;
  }
  if (id == ids_.read_skip) {
    environment_.read_skip_mode = environment_.read_skip_mode ? 0 : 1;
    // Read-skip passes only text that has been read. On an unread page the mode stays on but the
    // wait repeats, and it takes effect at a later page.
    if (environment_.read_skip_mode != 0 && context_.read_mark != 0) return true;
    retry_ = true;
    return false;
  }
  if (id == ids_.auto_mode) {
    AutoSwitch();
    return false;
  }
  if (id == ids_.sub_menu) {
    if (SubMenuStart()) return true;
    retry_ = true;
    return false;
  }
  if (id == ids_.key_in_skip) return true;
  // Script areas take every id from script_first upwards, so the single system ids have to be
  // tested before this open range. A negative script_first means there are none.
  if (ids_.script_first >= 0 && id >= ids_.script_first) {
    if (ScriptAreaStart(id)) return true;
    retry_ = true;
    return false;
  }
  return !retry_;
}

void KeyWait::Loop() {
  if (environment_.auto_mode != 0) {
    // The sum is formed in 64 bits and then clamped: a speed of 2000 and a character sum of 1500
    // give 3500 ms, a negative total gives 0, and 2147483647 plus 1000 is cut back to 2147483647.
    timeout_ = uint32_t(std::clamp<int64_t>(
        int64_t{environment_.auto_speed} + environment_.auto_mode_char_wait_sum, 0, kTimeoutMax));
  }
  for (;;) {
    int32_t id = Pass();
    Cancel(id);
    // A pending request leaves before Dispatch, so no menu, history or mode change starts on the
    // way out. Run still calls Leave.
    if (SystemRequestPending(environment_)) return;
    if (history_closed_at_.has_value() && list_.chosen == wheel_down_ && wheel_down_ != nullptr) {
      // Wheel turns left over from scrolling in the viewer must not turn the page. If it closed at
      // tick 10000, a turn at 10300 is ignored, while one at 10500 goes on and drops the guard.
      // The unsigned difference stays right when the tick count wraps.
      if (TickCountGet() - *history_closed_at_ < kWheelGuardMs) {
        id = kNoArea;
        retry_ = true;
      } else {
        history_closed_at_.reset();
      }
    }
    const bool ends = Dispatch(id);
    ModeIconsUpdate(context_, environment_.auto_mode, environment_.read_skip_mode,
                    environment_.skip_mode);
    if (ends || !retry_) return;
  }
}

// Step 12; 12a (sprites and the list) only when there was a wait.
void KeyWait::Leave() {
  AreaSpritesRemove(context_, sprites_);
  KeyWaitIconRemove();
  InputAreaListFree(list_);
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (const auto& [number, visible] : changed_layers_) {
      // Looked up by number again, since a layer may have been removed during the wait; such a
      // layer is passed over.
      if (GraphicLayer* layer = LayerOf(context_, number)) GraphicLayerVisibleSet(*layer, visible);
    }
  }
  if (!keep_voices_ && InputStopsVoices()) VoicesFadeOut(context_);
  ModeIconRemove(context_, kModeIconAlready);
  // The left button's asynchronous pressed-since state has no counterpart here: the counters
  // below are the only memory of past clicks.
  window_.decide_key.Consume();
  window_.left_button.Consume();
  window_.right_button.Consume();
  // The sum is part of the auto-mode time-out, so left standing it would lengthen the next page's
  // wait by this page's characters.
  environment_.auto_mode_char_wait_sum = 0;
}

void KeyWait::Run() {
  PendingInputTake();
  context_.wait_passed = 1;
  if (SkipShortcut()) return;
  IconsAndLayersShow();
  // Reached when SkipShortcut did not pass the wait although a mode may be on. There is then no
  // icon, list or blocking, but layers may have been changed above, so Leave must still run.
  const bool passes =
      environment_.skip_mode != 0 || (environment_.read_skip_mode != 0 && context_.read_mark != 0);
  if (passes) {
    RecursiveLockGuard guard(RenderLockGet());
    if (GraphicLayer* layer = LayerOf(context_, context_.text_window_layer_number)) {
      GraphicLayerInvalidate(*layer);
    }
  } else {
    KeyWaitIconShow();
    ListBuild();
    Loop();
  }
  Leave();
}

}  // namespace

// Offsets are added to their reference point. For a text area with right 600 and bottom 400, the
// bottom-right mode with offsets -10 and -20 gives (590, 380), while the default corner ignores
// the offsets and gives (570, 370).
void KeyWaitIconPosition(const GraphicLayer& layer, int32_t& x, int32_t& y) {
  const SurfaceRect& area = layer.textArea;
  switch (layer.keyWaitIconMode) {
    case kKeyWaitIconModeAbsolute:
      x = layer.keyWaitIconX;
      y = layer.keyWaitIconY;
      return;
    case kKeyWaitIconModeAreaTopLeft:
      x = area.left + layer.keyWaitIconX;
      y = area.top + layer.keyWaitIconY;
      return;
    case kKeyWaitIconModeAreaBottomRight:
      x = area.right + layer.keyWaitIconX;
      y = area.bottom + layer.keyWaitIconY;
      return;
    case kKeyWaitIconModeCursor:
      x = layer.cursorX + layer.keyWaitIconX;
      y = layer.cursorY + layer.keyWaitIconY;
      return;
    default:
      // Unknown modes take the corner, like mode 0.
      x = area.right - kKeyWaitIconCornerInset;
      y = area.bottom - kKeyWaitIconCornerInset;
      return;
  }
}

void KeyWaitRun(ScriptContext& context) {
  KeyWait(context).Run();
}

void TextWindowHideUntilClick(ScriptContext& context) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  // Saving is barred while the text window is away. The old value is put back at the end rather
  // than 1, so a bar set by someone else survives.
  const uint8_t save_enabled = environment.save_enabled;
  environment.save_enabled = 0;
  PopupMenu* taken = nullptr;
  if (environment.popup_menu_without_view_mode == 1) taken = window.popup_menu.exchange(nullptr);

  std::vector<int32_t> hidden;
  // Drawing is held while the layers are hidden one by one, so that they disappear together in the
  // frame awaited below.
  window.drawing_held = 1;
  {
    RecursiveLockGuard guard(RenderLockGet());
    const int32_t count = std::clamp(environment.default_text_window_group_count, 0,
                                     int32_t(environment.default_text_window_group.size()));
    for (int32_t i = 0; i < count; ++i) {
      GraphicLayer* layer = LayerOf(context, environment.default_text_window_group[size_t(i)]);
      // Layers that were already invisible are not noted, so they are not shown by mistake when
      // the window comes back.
      if (layer == nullptr || layer->visible == 0) continue;
      GraphicLayerVisibleSet(*layer, 0);
      hidden.push_back(layer->number);
    }
    if (context.layer_manager != nullptr) {
      DirtyRectAdd(*context.layer_manager, 0, 0, window.width, window.height);
    }
  }
  window.drawing_held = 0;
  FrameWait(FrameClockGet());

  // If nothing was hidden there is no wait; the reader would otherwise face an unchanged screen
  // that needs an extra click.
  if (!hidden.empty()) {
    InputAreaList list(window, &context.sound_manager);
    InputArea& screen = *InputAreaCreate(list, 0);
    InputAreaRectSet(screen, 0, 0, window.width, window.height);
    // The area gets its own copy of the keys, so freeing the list leaves the environment's list
    // intact. Which of the three areas ends the wait does not matter, as the returned id is
    // ignored.
    InputAreaKeyListSet(*InputAreaCreate(list, 1), KeyListCopy(environment.WindowEraseKeys));
    InputAreaButtonSet(*InputAreaCreate(list, 2), kButtonRight);
    // A decide key ends it wherever the pointer is.
    list.current = &screen;
    InputAreaListWaitForever(list);
  }

  {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t number : hidden) {
      if (GraphicLayer* layer = LayerOf(context, number)) {
        GraphicLayerVisibleSet(*layer, 1);
        GraphicLayerInvalidate(*layer);
      }
    }
  }
  WindowUpdateLocked(window);
  // Goes by what was actually taken, not by the setting, so a menu that stayed in the window is
  // not overwritten with null.
  if (taken != nullptr) window.popup_menu = taken;
  environment.save_enabled = save_enabled;
}

std::unique_ptr<ScriptValue> CommandKeyWait(ScriptContext& context, ScriptArguments) {
  KeyWaitRun(context);
  return nullptr;
}

// Waits only on a page not yet read; on a read one the command returns at once.
std::unique_ptr<ScriptValue> CommandKeyWaitNA(ScriptContext& context, ScriptArguments) {
  if (context.read_mark == 0) KeyWaitRun(context);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandKeyWaitTTE(ScriptContext& context, ScriptArguments) {
  const uint32_t start = TickCountGet();
  KeyWaitRun(context);
  // Milliseconds spent in the whole wait, including any history viewing. The unsigned difference
  // holds across one wrap of the tick count.
  context.tte_value = TickCountGet() - start;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandKeyWaitTTELoop(ScriptContext& context, ScriptArguments) {
  constexpr uint32_t kLoop = 10000;
  const uint32_t start = TickCountGet();
  KeyWaitRun(context);
  // Keeps the remainder within 0 to 9999: a wait of 23456 ms is stored as 3456.
  context.tte_value = (TickCountGet() - start) % kLoop;
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTextWindowInvisible(ScriptContext& context, ScriptArguments) {
  TextWindowHideUntilClick(context);
  return nullptr;
}

}  // namespace tarn
