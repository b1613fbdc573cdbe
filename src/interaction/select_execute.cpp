/*
 * Runs one choice command from the script: it builds areas and sprites from the choice block,
 * shows them, waits, and sends the script on to the chosen branch. SelectExecute makes a Choice
 * object for a single run, and Run fixes the order of the steps. System areas get ids from the end
 * of the choice ids, which is how WaitLoop tells a pick from a toggle or a menu. A menu script
 * ends the run with the command set to execute again. The two functions at the end keep a flag per
 * choice id in the read-text store.
 */
#include "interaction/select_execute.h"

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "interaction/choice_items.h"
#include "interaction/history.h"
#include "interaction/input_area.h"
#include "interaction/key_wait.h"
#include "interaction/mode_icon.h"
#include "interaction/reading_mode.h"
#include "interaction/wait_system_areas.h"
#include "savedata/read_text_store.h"
#include "savedata/save_data.h"
#include "savedata/save_folder.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "script/script_file.h"
#include "script/script_frame.h"
#include "script/script_operand.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "transitions/transition.h"

namespace tarn {

namespace {

// Negative, so WaitLoop takes a hit on the catch area for no pick and goes on waiting.
constexpr int32_t kCatchId = -1;
// Two tags keep a choice inside a menu script from deleting the sprites of the choice it was
// opened from.
constexpr int32_t kTagChoice = 1;
constexpr int32_t kTagMenuChoice = 2;
constexpr int32_t kFull = INT32_MIN;
constexpr int32_t kFullEnd = INT32_MAX;
constexpr uint32_t kSelectHeaderSize = 4;
// The store tells blocks of one name apart by size. The four-byte block holds the size of the
// flags block, so the flags need at least five bytes to be a block of their own.
constexpr uint32_t kSelectFlagsMinimum = 5;
// A damaged "Already.dat" may name any size: larger records count as none.
constexpr uint32_t kSelectFlagsMaximum = 65536;

std::string SelectBlockName(int32_t select_id) {
  return ".SELECT:" + std::to_string(select_id);
}

// Lowest byte first, whatever the machine's own order: the bytes 44, 1, 0, 0 give 44 + 256 = 300.
uint32_t HeaderSizeGet(const uint8_t* header) {
  return uint32_t(header[0]) | uint32_t(header[1]) << 8 | uint32_t(header[2]) << 16 |
         uint32_t(header[3]) << 24;
}

void HeaderSizeSet(uint8_t* header, uint32_t size) {
  for (int i = 0; i < 4; ++i) header[i] = uint8_t(size >> (8 * i));
}

GraphicLayer* LayerOf(ScriptContext& context, int32_t number) {
  return context.layer_manager == nullptr ? nullptr
                                          : GraphicLayerFind(*context.layer_manager, number);
}

bool Requested() {
  return SystemRequestPending(SystemEnvironmentGet());
}

bool SystemScript(const ScriptContext& context) {
  return context.current_frame != nullptr && context.current_frame->system_script != 0;
}

// frame_ is bound at construction and stays the choice's own frame, even after MenuScriptStart has
// called another script and context_.current_frame has changed. Code that means the running script
// reads the context instead.
class Choice {
 public:
  Choice(ScriptContext& context, ScriptArguments arguments)
      : context_(context),
        frame_(*context.current_frame),
        window_(GameWindowGet()),
        environment_(SystemEnvironmentGet()),
        arguments_(arguments),
        list_(window_, &context.sound_manager),
        build_{context, frame_, list_} {}

  std::unique_ptr<ScriptValue> Run();

 private:
  bool IsSelect() const { return context_.choice_running == ChoiceRunning::Select; }
  void TextWindowLineFeed();
  void SystemAreasAdd();
  void Show(bool held_before);
  void InitialCurrent();
  int32_t WaitLoop();
  bool TimerFire(size_t& next);
  void InterruptRun(SelectTimer& timer);
  void SpritesPrune();
  bool SystemAction(int32_t id);
  bool MenuScriptStart(int32_t id);
  void Continue(int32_t id);
  void Finish(bool held_before);

  ScriptContext& context_;
  ScriptFrame& frame_;
  GameWindow& window_;
  SystemEnvironment& environment_;
  ScriptArguments arguments_;
  InputAreaList list_;
  ChoiceBuild build_;
  WaitSystemIds ids_;
  // Tells Finish to release drawing for the menu, and Continue to keep the select id for the
  // repeated run.
  bool menu_started_ = false;
};

// Step 6: text that ended mid-line leaves the choice below it.
void Choice::TextWindowLineFeed() {
  GraphicLayer* window = context_.text_window_layer;
  if (window == nullptr || window->cursorX == window->textArea.left) return;
  // With a left edge of 20, a line height of 30 and the cursor at (140, 60), the cursor goes to
  // (20, 90). A cursor already at the left edge is left alone, so no blank line appears.
  window->cursorX = window->textArea.left;
  window->cursorY += TextFontOrFirst(window->fontSlot).lineHeight;
}

void Choice::SystemAreasAdd() {
  WaitSystemOffer offer;
  offer.mask = IsSelect() ? context_.select_function_mask : context_.mouse_select_function_mask;
  // System ids follow the choice ids: with choices 0 to 2 the counter is 3 and the first system
  // area may take 3. An overlap would make WaitLoop mistake a choice for a system function.
  offer.first_id = build_.counter;
  offer.sub_menu = context_.tte_running == 0;
  ids_ = WaitSystemAreasAdd(context_, list_, build_.sprites, offer);
}

// Steps 15 to 17: the built choice appears, through a transition when DrawStop held the screen.
void Choice::Show(bool held_before) {
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (Sprite* sprite : build_.sprites) {
      SpriteAnimationRestart(sprite);
      // The animations stay held so that they do not run on during the transition. Run restarts
      // and releases them just before the wait.
      sprite->animationHold = 1;
    }
  }
  if (held_before) {
    // A pending DrawStop takes precedence over the select's own transition and is used up here, so
    // it cannot trigger a second one.
    if (context_.draw_stop_pending == 1) {
      context_.draw_stop_pending = 0;
      TransitionRun(window_, 1, -1, nullptr);
    } else if (context_.select_transition_type > 0) {
      TransitionRun(window_, context_.select_transition_type, context_.select_transition_parameter,
                    nullptr);
    }
  }
  window_.drawing_held = 0;
  FrameWait(FrameClockGet());
}

void Choice::InitialCurrent() {
  const bool first = IsSelect() ? environment_.select_first_current != 0
                                : environment_.mouse_select_first_current != 0;
  if (first) list_.current = list_.first;
  // The second argument is one-based: 3 starts on the area with id 2. If there is no such area,
  // the start set above stays.
  if (!IsSelect() && arguments_.size() == 2) {
    if (InputArea* start = InputAreaFind(list_, arguments_[1].IntegerGet() - 1)) {
      list_.current = start;
    }
  }
}

// Drops sprites an interrupt block took from their layers (GraphicDelete and the like).
void Choice::SpritesPrune() {
  RecursiveLockGuard guard(RenderLockGet());
  // Looks through the layers for the pointer, because an interrupt block may have deleted the
  // sprite behind it.
  auto held = [&](Sprite* sprite) {
    for (GraphicLayer* layer = context_.layer_manager != nullptr ? context_.layer_manager->first
                                                                 : nullptr;
         layer != nullptr; layer = layer->next) {
      if (SpriteContains(*layer, sprite)) return true;
    }
    return false;
  };
  std::vector<Sprite*> kept;
  for (Sprite* sprite : build_.sprites) {
    if (held(sprite)) {
      kept.push_back(sprite);
      continue;
    }
    for (InputArea* area = list_.first; area != nullptr; area = area->next) {
      // The areas hold the same raw pointers as build_.sprites. A slot left pointing at a deleted
      // sprite would be used at the next highlight change.
      for (Sprite** slot : {&area->normal_sprite, &area->hover_sprite, &area->third_sprite}) {
        if (*slot == sprite) *slot = nullptr;
      }
    }
  }
  build_.sprites = std::move(kept);
}

// Algorithms 5: the block up to its "}" with only the commands interrupt blocks may run.
void Choice::InterruptRun(SelectTimer& timer) {
  // The block runs in the choice's own frame, so its position and limit are saved here and put
  // back afterwards. Without that, the script would go on from inside the block. A block whose end
  // cannot be found is not run.
  const int32_t pc = frame_.pc, next_pc = frame_.next_pc, limit = frame_.code_limit;
  int32_t end = 0;
  if (!frame_.BlockEndGet(timer.block, end)) return;
  timer.block_end = end;
  frame_.pc = frame_.next_pc = timer.block;
  frame_.code_limit = end;
  context_.interrupt_block_running = 1;
  ScriptExecute(context_);
  context_.interrupt_block_running = 0;
  frame_.pc = pc;
  frame_.next_pc = next_pc;
  frame_.code_limit = limit;
  SpritesPrune();
}

// Step 3.6; true when the choice ends (a time-out).
bool Choice::TimerFire(size_t& next) {
  SelectTimer& timer = build_.timers[next];
  if (timer.kind == kSelectTimerTimeOut) return true;
  const uint32_t began = TickCountGet();
  InterruptRun(timer);
  if (timer.kind == kSelectTimerOnce) {
    // Moving past the entry retires the timer. Once next reaches the end of the list, WaitLoop
    // waits without a time limit.
    ++next;
    return false;
  }
  // The block's own running time is added so that a slow block does not eat into the pause after
  // it: due 1000, period 500 and a run of 40 give 1540.
  timer.due += int64_t{timer.period} + (TickCountGet() - began);
  // Sorting starts at next, which leaves the retired timers in front where they are not looked at
  // again.
  std::stable_sort(build_.timers.begin() + long(next), build_.timers.end(),
                   [](const SelectTimer& a, const SelectTimer& b) { return a.due < b.due; });
  return false;
}

// The toggles, the history viewer and hiding act only on a visible text window outside system
// scripts; true when the id was a system one (the wait goes on).
bool Choice::SystemAction(int32_t id) {
  if (id != ids_.history && id != ids_.hide && id != ids_.skip && id != ids_.auto_mode &&
      id != ids_.read_skip) {
    return false;
  }
  const GraphicLayer* window = LayerOf(context_, context_.text_window_layer_number);
  // The id is claimed even when nothing is done, otherwise WaitLoop would return it as a pick.
  if (window == nullptr || window->visible == 0 || SystemScript(context_)) return true;
  if (id == ids_.history) {
    HistoryModeRun(context_);
  } else if (id == ids_.hide) {
    TextWindowHideUntilClick(context_);
  } else if (id == ids_.skip) {
    environment_.skip_mode = environment_.skip_mode ? 0 : 1;
  } else if (id == ids_.read_skip) {
    environment_.read_skip_mode = environment_.read_skip_mode ? 0 : 1;
  } else {
    environment_.auto_mode = environment_.auto_mode ? 0 : 1;
    WaitAutoAreaAdd(context_, list_, build_.sprites, ids_.auto_mode);
  }
  return true;
}

// Algorithms 4; true when a menu script was started.
bool Choice::MenuScriptStart(int32_t id) {
  std::string name;
  const bool sub_menu = id == ids_.sub_menu;
  if (sub_menu) {
    if (!WaitSubMenuAllowed(context_)) return false;
    name = *context_.sub_menu_script_name;
  } else {
    const ScriptArea* node = WaitScriptAreaFor(context_, ids_, id);
    if (node == nullptr) return false;
    name = *node->script_name;
  }
  list_.current = nullptr;
  InputAreaSpritesUpdate(list_);
  // The choice runs again when the menu returns; its sprites go by tag then.
  frame_.next_pc = frame_.pc;
  // Emptying the list keeps Finish from removing the sprites, so the choice stays in its layers
  // while the menu runs.
  build_.sprites.clear();
  if (sub_menu) window_.drawing_held = 1;
  SaveDataNamedWrite(kSnapshotFileName, context_, nullptr);
  ScriptFileCall(context_, name);
  // Marks the called script as a system script: a choice in it uses the menu tag, does not write
  // save slot 0 and ignores the toggles.
  if (context_.current_frame != nullptr) context_.current_frame->system_script = 1;
  if (!sub_menu) context_.script_state = 1;
  menu_started_ = true;
  return true;
}

// Algorithms 3.
int32_t Choice::WaitLoop() {
  // Timers with equal due times keep the order in which they were added.
  std::stable_sort(build_.timers.begin(), build_.timers.end(),
                   [](const SelectTimer& a, const SelectTimer& b) { return a.due < b.due; });
  const uint32_t start = TickCountGet();
  size_t next = 0;
  for (;;) {
    if (Requested()) return kNoArea;
    // The keys are read again on each pass, so a change made during the wait takes effect. An
    // empty list leaves the keys set before.
    const KeyList previous = KeyListCopy(environment_.SelectPrevKeys);
    const KeyList following = KeyListCopy(environment_.SelectNextKeys);
    if (previous.count > 0) InputAreaListPrevKeysSet(list_, previous);
    if (following.count > 0) InputAreaListNextKeysSet(list_, following);
    list_.chosen = nullptr;
    list_.woken = 0;
    int32_t id = kNoArea;
    bool fire = false;
    if (next >= build_.timers.size()) {
      ScriptStandStill still(context_);
      id = InputAreaListWaitForever(list_);
    } else {
      // The unsigned subtraction stays right when the tick counter wraps past zero; widening comes
      // after it.
      const int64_t elapsed = int64_t{TickCountGet() - start};
      const int64_t due = build_.timers[next].due;
      if (due < elapsed) {
        fire = true;
      } else {
        ScriptStandStill still(context_);
        // With due 2000 and 1500 elapsed the wait is 500. The cap keeps a very distant timer from
        // turning into the value for an endless wait.
        id = InputAreaListWait(list_, uint32_t(std::min<int64_t>(due - elapsed, kInfinite - 1)));
        fire = list_.wait_result == kWaitTimedOut;
      }
    }
    if (fire) {
      if (TimerFire(next)) return kNoArea;
    } else {
      if (Requested()) return id;
      if (list_.woken != 0) id = kNoArea;
      const bool menu = id == ids_.sub_menu || (ids_.script_first >= 0 && id >= ids_.script_first);
      if (id >= 0 && !SystemAction(id)) {
        // An id that is neither a system function nor a menu is a pick and ends the wait. A menu
        // id ends it only if its script was started; otherwise the loop goes on.
        if (!menu || MenuScriptStart(id)) return id;
      }
    }
    ModeIconsUpdate(context_, environment_.auto_mode, environment_.read_skip_mode,
                    environment_.skip_mode);
  }
}

// Step 24.
void Choice::Continue(int32_t id) {
  if (id < 0) {
    int32_t end = 0;
    // Without a pick, after a time-out or a request, the script jumps over the choice block, if
    // one starts at next_pc, instead of running into its branches.
    if (frame_.next_pc < frame_.CodeCount() && frame_.BlockEndGet(frame_.next_pc, end)) {
      frame_.next_pc = end;
    }
    return;
  }
  const InputArea* area = InputAreaFind(list_, id);
  ScriptFrame* current = context_.current_frame;
  if (area != nullptr && current != nullptr) {
    // The area's user value is the code position of the branch. It is checked against the code
    // size before it indexes the read marks.
    current->next_pc = area->user_value;
    if (current->read_marks != nullptr && area->user_value >= 0 &&
        area->user_value < int32_t(current->script.Code().size())) {
      current->read_marks[size_t(area->user_value)] = 1;
    }
  }
  if (frame_.select_id_set != 0) {
    SelectChoiceAlreadySet(frame_.select_id, build_.counter, id, 1);
    // A choice that ran a menu script keeps its select id for its next run.
    if (!menu_started_) frame_.select_id_set = 0;
  }
}

// Steps 23 and 25.
void Choice::Finish(bool held_before) {
  // Drawing is held so that a half-removed choice is not seen. If it was already held before the
  // command and no menu was started, it stays held for the script to release.
  window_.drawing_held = 1;
  ModeIconsUpdate(context_, environment_.auto_mode, environment_.read_skip_mode,
                  environment_.skip_mode);
  AreaSpritesRemove(context_, build_.sprites);
  if (context_.layer_manager != nullptr) DirtyRectAll(*context_.layer_manager);
  if (!held_before || menu_started_) {
    window_.drawing_held = 0;
    FrameWait(FrameClockGet());
  }
  // The left button's asynchronous pressed-since state has no counterpart here.
  PendingInputConsume(window_);
  environment_.auto_mode_char_wait_sum = 0;
}

std::unique_ptr<ScriptValue> Choice::Run() {
  if (environment_.load_request != 0 || environment_.restart_request != 0) return nullptr;
  const bool system_script = frame_.system_script != 0;
  if (!system_script) SaveDataSlotWrite(0, context_);
  // Read before the next line overwrites it; Show and Finish need to know whether the script
  // itself was holding the screen.
  const bool held_before = window_.drawing_held != 0;
  window_.drawing_held = 1;
  if (context_.layer_manager != nullptr) {
    // Removes what an earlier run left in the layers when it made way for a menu script.
    SpritesDeleteFrom(*context_.layer_manager, system_script ? kTagMenuChoice : kTagChoice);
  }
  if (IsSelect()) {
    InputArea& catcher = *InputAreaCreate(list_, kCatchId);
    InputAreaRectSet(catcher, kFull, kFull, kFullEnd, kFullEnd);
    catcher.not_key_navigable = 1;
  }
  TextWindowLineFeed();
  build_.choice_layer = LayerOf(context_, environment_.select_settings[kSelectChoiceLayer]);
  build_.font_slot =
      context_.text_window_layer != nullptr ? context_.text_window_layer->fontSlot : 0;
  ChoiceBlockRead(build_);
  // With no choices there is nothing to pick, so a default timer is added to let the wait end by
  // itself.
  if (IsSelect() && build_.counter == 0 && arguments_.empty()) build_.timers.push_back({});
  if (arguments_.empty()) SystemAreasAdd();
  ModeIconsUpdate(context_, environment_.auto_mode, environment_.read_skip_mode,
                  environment_.skip_mode);
  {
    RecursiveLockGuard guard(RenderLockGet());
    // Tagging comes after SystemAreasAdd so that the sprites of the system areas carry the tag
    // too.
    for (Sprite* sprite : build_.sprites) sprite->tag = system_script ? kTagMenuChoice : kTagChoice;
  }
  if (arguments_.size() == 1) {
    SelectTimer timeout;
    timeout.due = arguments_[0].IntegerGet();
    build_.timers.push_back(timeout);
  }
  Show(held_before);
  InitialCurrent();
  if (context_.tte_running == 1) context_.tte_start = TickCountGet();
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (Sprite* sprite : build_.sprites) {
      SpriteAnimationRestart(sprite);
      sprite->animationHold = 0;
    }
  }
  const int32_t id = WaitLoop();
  // The script sees one-based results: picking id 0 gives 1.
  std::unique_ptr<ScriptValue> result = ScriptValueInteger(id + 1);
  Finish(held_before);
  Continue(id);
  return result;
}

}  // namespace

std::unique_ptr<ScriptValue> SelectExecute(ScriptContext& context, ScriptArguments arguments) {
  // The Choice constructor dereferences the current frame, so the test has to come first.
  if (context.current_frame == nullptr) return nullptr;
  return Choice(context, arguments).Run();
}

bool SelectChoiceAlreadyCheck(int32_t select_id, int32_t choice_id) {
  const std::string name = SelectBlockName(select_id);
  const uint8_t* header = ReadTextStoreBlockGet(name, kSelectHeaderSize);
  if (header == nullptr) return false;
  const uint32_t size = HeaderSizeGet(header);
  // The size is also the number of flags: with 5, ids 0 to 4 can be looked up and id 5 counts as
  // not chosen.
  if (size <= kSelectHeaderSize || size > kSelectFlagsMaximum || choice_id < 0 ||
      uint32_t(choice_id) >= size) {
    return false;
  }
  const uint8_t* flags = ReadTextStoreBlockGet(name, size);
  return flags != nullptr && flags[choice_id] != 0;
}

void SelectChoiceAlreadySet(int32_t select_id, int32_t id_count, int32_t choice_id, uint8_t value) {
  const std::string name = SelectBlockName(select_id);
  uint8_t* header = ReadTextStoreBlockGet(name, kSelectHeaderSize);
  if (header == nullptr || id_count < 0) return;
  uint32_t size = HeaderSizeGet(header);
  // A record too large to be real starts afresh.
  if (size > kSelectFlagsMaximum) size = 0;
  const uint32_t count = std::min(uint32_t(id_count), kSelectFlagsMaximum);
  if (size < count) {
    // Three choices get a block of 5. If the select later has 8, a block of 8 is taken, the five
    // old flags are copied over and the header changes to 8, so earlier picks survive.
    const uint32_t grown = std::max(count, kSelectFlagsMinimum);
    uint8_t* fresh = ReadTextStoreBlockGet(name, grown);
    if (size >= kSelectFlagsMinimum && fresh != nullptr) {
      const uint8_t* old = ReadTextStoreBlockGet(name, size);
      if (old != nullptr) std::copy(old, old + size, fresh);
    }
    size = grown;
    HeaderSizeSet(header, size);
  }
  // An id outside the record is dropped without a write.
  if (size < kSelectFlagsMinimum || choice_id < 0 || uint32_t(choice_id) >= size) return;
  uint8_t* flags = ReadTextStoreBlockGet(name, size);
  if (flags != nullptr) flags[choice_id] = value;
}

}  // namespace tarn
