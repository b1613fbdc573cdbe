// The history viewer: the text windows' sprites are taken aside, recorded pages are drawn into a
// history window (a scrolling list) or back into the text windows they came from, the reader
// moves with keys, the wheel and areas, and everything is given back at the end.

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "interaction/history.h"
#include "interaction/history_viewer.h"
#include "interaction/input_area.h"
#include "interaction/reading_mode.h"
#include "platform/win_constants.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "sound/sound_lock.h"
#include "sound/sound_manager.h"
#include "sound/sound_object.h"

namespace tarn {

namespace {

// A voice area's id is 10000 plus its page index, so Act gets the page back by subtraction: id
// 10003 replays page 3. Script areas start at 14, right after kIdScrollV, and are told from voice
// areas by being below 10000.
constexpr int32_t kVoiceAreaFirst = 10000;
constexpr int32_t kScriptAreaFirst = 14;
constexpr int32_t kReplayFadeMs = 100;
constexpr uint32_t kKeyUp = 0x26;
constexpr uint32_t kKeyDown = 0x28;

// The numbers also set the order in the area list, which InputAreaCreate sorts by id.
// InputAreaHitTest lets a later rectangle win, so kIdScreen at 0 lies under the other rectangles
// and takes the clicks they leave.
enum ViewerId : int32_t {
  kIdScreen = 0,
  kIdErase = 1,
  kIdBack = 2,
  kIdForward = 3,
  kIdWheelUp = 4,
  kIdWheelDown = 5,
  kIdExit = 6,
  kIdRightButton = 7,
  kIdPageBack = 8,
  kIdPageForward = 9,
  kIdHead = 10,
  kIdLast = 11,
  kIdScrollH = 12,
  kIdScrollV = 13,
};

// One layer of the default text-window group, as it was before the viewer.
struct TakenLayer {
  GraphicLayer* layer = nullptr;
  // The original sprites live here while the viewer runs. They are swapped as pointers and not
  // copied, so the sprite objects keep their addresses when they go back.
  std::array<std::unique_ptr<Sprite>, kGraphicLayerSpriteLimit> sprites;
  int32_t sprite_count = 0;
  uint8_t visible = 0;
  int32_t cursor_x = 0, cursor_y = 0, prev_cursor_x = 0, prev_cursor_y = 0;
  uint8_t recorded = 0;
};

struct Viewer {
  Viewer(ScriptContext& c, GraphicLayerManager& m) : context(c), manager(m) {}
  ScriptContext& context;
  GraphicLayerManager& manager;
  // The history window's layer in window mode, otherwise the context's text window layer.
  // HistoryModeRun returns before the main steps if it is missing.
  GraphicLayer* display = nullptr;
  bool window_mode = false;
  uint32_t colour1 = kColourDefault;
  uint32_t colour2 = kColourDefault;
  std::vector<TakenLayer> taken;
  // One slot for each place in the ring, indexed by page number, where a higher number is a newer
  // page.
  std::vector<HistoryPage> pages;
  // Index of the newest page, or -1 when the history is empty, which can happen in window mode.
  int32_t newest = 0;
  // First page shown. Act keeps it from 0 to last_top.
  int32_t top = 0;
  int32_t last_top = 0;
  // Id of the sound started by VoiceReplay, or -1 when there is none for ReplayStop to end.
  int32_t replay_id = -1;
};

bool IsText(int32_t kind) {
  return kind == kSpriteRenderedText || kind == kSpriteOriginalGlyph ||
         kind == kSpriteGraphicGlyph || kind == kSpriteLineFeed;
}

// Page 0 is the entry at history.start and later pages wrap round the ring: if start is the last
// slot, page 0 is that slot and page 1 is slot 0.
const HistoryEntry& EntryOf(const ScriptContext& context, int32_t page) {
  return context.history.entries[size_t((context.history.start + page) % kHistoryRingSize)];
}

// Step 4: the group layers lose their sprites (text ones for good, the rest as copies).
void LayersTakeAside(Viewer& v) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  RecursiveLockGuard guard(RenderLockGet());
  // The configured count is held to the array's size, so a negative or too large setting cannot
  // index outside the group.
  const int32_t count = std::clamp(environment.default_text_window_group_count, 0,
                                   int32_t(environment.default_text_window_group.size()));
  for (int32_t i = 0; i < count; ++i) {
    GraphicLayer* layer =
        GraphicLayerFind(v.manager, environment.default_text_window_group[size_t(i)]);
    if (layer == nullptr) continue;
    TakenLayer& t = v.taken.emplace_back();
    t.layer = layer;
    t.visible = layer->visible;
    // The layer receives the empty array in exchange, so its sprite count has to drop to 0 as well
    // before the copies are added.
    t.sprites.swap(layer->sprites);
    t.sprite_count = layer->spriteCount;
    layer->spriteCount = 0;
    for (int32_t s = 0; s < t.sprite_count; ++s) {
      const Sprite* sprite = t.sprites[size_t(s)].get();
      // Text sprites get no copy, which leaves room for the recorded pages. Pictures are copied so
      // that the layer can still show them while the originals wait in t.
      if (sprite == nullptr || IsText(sprite->kind)) continue;
      auto copy = std::make_unique<Sprite>();
      SpriteCopy(*copy, *sprite);
      SpriteAdd(*layer, copy);
    }
    t.cursor_x = layer->cursorX;
    t.cursor_y = layer->cursorY;
    t.prev_cursor_x = layer->prevCursorX;
    t.prev_cursor_y = layer->prevCursorY;
    t.recorded = layer->historyRecorded;
    // Hidden until PagesShow finds glyphs for this layer in a page. In window mode the group
    // layers stay hidden unless one of them is the display layer.
    GraphicLayerVisibleSet(*layer, 0);
  }
  // This comes after the loop because the display layer may be one of the group layers just
  // hidden. It also has to be visible before AreasBuild, since InputAreaAdd refuses an area on a
  // hidden layer.
  if (v.display != nullptr) {
    GraphicLayerVisibleSet(*v.display, 1);
    TextSpritesClear(*v.display);
  }
}

// Undoes LayersTakeAside. The pages and area sprites must have been removed first, because they
// hold raw pointers to sprites in these layers and the layers are cleared here.
void LayersGiveBack(Viewer& v) {
  RecursiveLockGuard guard(RenderLockGet());
  for (TakenLayer& t : v.taken) {
    GraphicLayer& layer = *t.layer;
    GraphicLayerVisibleSet(layer, t.visible);
    // Drops the picture copies, so that the array swapped into t.sprites is the emptied one and
    // the layer ends with just its originals.
    SpritesClear(layer);
    layer.sprites.swap(t.sprites);
    layer.spriteCount = t.sprite_count;
    layer.cursorX = t.cursor_x;
    layer.cursorY = t.cursor_y;
    layer.prevCursorX = t.prev_cursor_x;
    layer.prevCursorY = t.prev_cursor_y;
    layer.historyRecorded = t.recorded;
  }
  // Done after the loop, so the history window ends hidden even when it is also one of the taken
  // layers.
  if (v.window_mode && v.display != nullptr) GraphicLayerVisibleSet(*v.display, 0);
  DirtyRectAll(v.manager);
}

int32_t PageHeight(const HistoryPage& page) {
  return page.rect.bottom;
}

// Step 5: the newest page and, with a history window, how far up the list may start.
void PagesMeasure(Viewer& v, InputAreaList& list) {
  // The full ring size is allocated at once, so later steps can index by page number without
  // growing the vector or moving a page.
  v.pages.assign(kHistoryRingSize, HistoryPage{});
  v.newest = HistoryPageCount(v.context) - 1;
  // Without a history window one page is shown at a time, so the newest page is itself the
  // furthest start, and the viewer opens on it.
  if (!v.window_mode || v.display == nullptr) {
    v.last_top = std::max(v.newest, 0);
    v.top = v.last_top;
    return;
  }
  const int64_t area_height = int64_t{v.display->textArea.bottom} - v.display->textArea.top;
  // The smallest k whose pages k to the newest add up to less than the text area's height.
  int64_t used = 0;
  // With 10 pages, an area 100 high and heights 40, 30 and 50 from the newest back, pages 9 and 8
  // use 70, page 7 would make 120, and the walk stops with k at 8. The list may then start no
  // lower than page 8.
  int32_t k = v.newest + 1;
  RecursiveLockGuard guard(RenderLockGet());
  while (k > 0) {
    HistoryPage& page = v.pages[size_t(k - 1)];
    // Built invisible and at offset 0, since just the height is wanted. PagesShow builds the shown
    // pages again at their real offsets.
    HistoryPageBuild(page, EntryOf(v.context, k - 1), 0, v.context, *v.display, v.colour1,
                     v.colour2, list, kVoiceAreaFirst + k - 1, false, true);
    if (used + PageHeight(page) >= area_height) break;
    used += PageHeight(page);
    --k;
  }
  // If the newest page alone is too tall, k is still newest + 1 and is pulled back to newest, so
  // that page can be shown. If everything fits, k is 0 and there is nothing to scroll.
  v.last_top = std::clamp(k, 0, std::max(v.newest, 0));
  // Drops the sprites and voice areas made for measuring before the reader can see or click them.
  for (HistoryPage& page : v.pages) HistoryPageClear(page, list);
  v.top = v.last_top;
}

// The middle of the thumb marks the place in the list. For a bar from 100 to 300, last_top 20 and
// top 5, y is 100 + 200 * 5 / 20 = 150, and a thumb 20 high is placed at 140.
void ScrollThumbPlace(Viewer& v, InputAreaList& list) {
  InputArea* bar = InputAreaFind(list, kIdScrollV);
  if (bar == nullptr) return;
  // The record's own bounds are used because the area's rectangle has been moved by the layer's
  // position and stretched by AreasBuild, while the sprites are placed relative to the layer.
  const AreaRecord& record = v.context.area_records[kAreaHistoryScrollBarV];
  const int32_t top = record.words[kAreaTop], bottom = record.words[kAreaBottom];
  // One picture's height serves for all three, so the thumb does not jump when the hover picture
  // replaces the normal one.
  const Sprite* first = bar->normal_sprite != nullptr  ? bar->normal_sprite
                        : bar->hover_sprite != nullptr ? bar->hover_sprite
                                                       : bar->third_sprite;
  if (first == nullptr) return;
  // Everything fits: the thumb stays at the bar's top.
  const int64_t y = v.last_top > 0 ? top + (int64_t{bottom} - top) * v.top / v.last_top : top;
  RecursiveLockGuard guard(RenderLockGet());
  for (Sprite* sprite : {bar->normal_sprite, bar->hover_sprite, bar->third_sprite}) {
    if (sprite != nullptr) sprite->y = Int32Saturate(y - first->height / 2);
  }
}

// Steps 7.2 to 7.6: the areas follow the top, the pages are drawn, the screen presented.
void PagesShow(Viewer& v, InputAreaList& list) {
  const auto enable = [&](int32_t id, bool on) {
    if (InputArea* area = InputAreaFind(list, id)) area->disabled = on ? 0 : 1;
  };
  for (int32_t id : {kIdBack, kIdHead, kIdPageBack}) enable(id, v.top > 0);
  for (int32_t id : {kIdForward, kIdLast, kIdPageForward}) {
    enable(id, v.window_mode && v.top < v.last_top);
  }
  ScrollThumbPlace(v, list);
  GameWindow& window = GameWindowGet();
  // The pages are cleared and rebuilt in several steps. The hold covers them all and is released
  // before WindowUpdateLocked presents the finished result.
  window.drawing_held = 1;
  {
    RecursiveLockGuard guard(RenderLockGet());
    // Clearing a page takes its voice area out of the list too, so a page scrolled away can no
    // longer be clicked.
    for (int32_t p = 0; p < v.top; ++p) HistoryPageClear(v.pages[size_t(p)], list);
    int32_t shown_last = v.top;
    if (v.window_mode && v.display != nullptr) {
      const int64_t area_height = int64_t{v.display->textArea.bottom} - v.display->textArea.top;
      int64_t used = 0;
      // Pages are added until their height passes the area's, so the last may stick out and
      // HistoryPageClip hides what is below. With height 100 and pages of 40, 30, 50 and 20, three
      // are built, at 0, 40 and 70.
      for (int32_t p = v.top; p <= v.newest && used <= area_height; ++p) {
        HistoryPage& page = v.pages[size_t(p)];
        HistoryPageBuild(page, EntryOf(v.context, p), Int32Saturate(used), v.context, *v.display,
                         v.colour1, v.colour2, list, kVoiceAreaFirst + p, true, true);
        HistoryPageClip(page, v.display->textArea, v.display->x, v.display->y);
        used += PageHeight(page);
        shown_last = p;
      }
    } else if (v.newest >= 0) {
      HistoryPageBuild(v.pages[size_t(v.top)], EntryOf(v.context, v.top), 0, v.context, *v.display,
                       v.colour1, v.colour2, list, kVoiceAreaFirst + v.top, true, false);
      // Each group layer shows exactly when the page has glyphs in it.
      for (TakenLayer& t : v.taken) {
        const std::vector<HistoryCharRecord>& records = EntryOf(v.context, v.top).records;
        // A line feed draws nothing, so a layer with no other record on this page stays hidden.
        const bool used = std::any_of(records.begin(), records.end(), [&](const auto& r) {
          return r.layer == t.layer->number && r.kind != kSpriteLineFeed;
        });
        GraphicLayerVisibleSet(*t.layer, used ? 1 : 0);
      }
      // Set after the loop, so the text window is visible even for a page that has no glyphs in
      // it.
      GraphicLayerVisibleSet(*v.display, 1);
    }
    // Pages below the last one shown may still be built from an earlier position and would
    // otherwise overlap the new ones.
    for (int32_t p = shown_last + 1; p < int32_t(v.pages.size()); ++p) {
      HistoryPageClear(v.pages[size_t(p)], list);
    }
    DirtyRectAll(v.manager);
  }
  window.drawing_held = 0;
  WindowUpdateLocked(window);
}

// Resetting replay_id makes a second call do nothing, so HistoryModeRun can call this at the end
// whether or not a voice was replayed.
void ReplayStop(Viewer& v) {
  if (v.replay_id < 0) return;
  SoundManager& manager = v.context.sound_manager;
  if (SoundObject* sound = manager.SoundFind(v.replay_id)) sound->StopToFade(kReplayFadeMs);
  SoundLockGuard guard(SoundLock());
  manager.SoundDelete(v.replay_id);
  v.replay_id = -1;
}

// A page without a voice leaves everything as it is, including a replay in progress. Otherwise the
// old replay is deleted first, so its id is out of the manager before a new one is picked.
void VoiceReplay(Viewer& v, int32_t page) {
  const HistoryEntry& entry = EntryOf(v.context, page);
  if (!entry.voice_text) return;
  ReplayStop(v);
  SoundManager& manager = v.context.sound_manager;
  const SystemEnvironment& environment = SystemEnvironmentGet();
  SoundLockGuard guard(SoundLock());
  // Unless the setting is 1, the playing sounds that do not loop and pass AutoModeWaitCheck are
  // faded out over 100 ms. Looping sounds go on.
  if (environment.default_key_in_sound_stop != 1) {
    for (const auto& sound : manager.Sounds()) {
      if (sound->playing == 1 && sound->loop == 0 && manager.AutoModeWaitCheck(sound->id)) {
        sound->FadeStart(0, kReplayFadeMs, SoundFadeEnd::Stop);
      }
    }
  }
  // The configured number is used when it is switched on. Otherwise it is one more than the last
  // sound in the manager, for example 8 after 7, or 1 when there are no sounds.
  int32_t id = 1;
  if (environment.history_voice_numbers[kHistoryVoiceNumberOn] != 0) {
    id = environment.history_voice_numbers[kHistoryVoiceNumber];
  } else if (!manager.Sounds().empty()) {
    id = manager.Sounds().back()->id + 1;
  }
  SoundObject* sound = manager.SoundCreate(id);
  if (sound == nullptr) return;
  // Stored before loading, so ReplayStop deletes the new sound object whatever comes of the load.
  v.replay_id = id;
  sound->Load(*entry.voice_text);
  sound->Play(false);
}

void AreasBuild(Viewer& v, InputAreaList& list, std::vector<Sprite*>& area_sprites) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  const auto& records = v.context.area_records;
  // With no exit area recorded, a click that meets no other area ends the viewer through this
  // full-window rectangle.
  if (!records[kAreaHistoryExit].Defined()) {
    InputAreaRectSet(*InputAreaCreate(list, kIdScreen), 0, 0, GameWindowGet().width - 1,
                     GameWindowGet().height - 1);
  }
  InputAreaKeyListSet(*InputAreaCreate(list, kIdErase), environment.WindowEraseKeys);
  // A single key and a pair both accept auto-repeat, so holding a key keeps scrolling.
  // InputAreaKeyListSet clears held, which is why it is set again after that call.
  const auto keys = [&](int32_t id, uint32_t a, uint32_t b) {
    InputArea* area = InputAreaCreate(list, id);
    InputAreaKeyRepeatSet(*area, a, 1);
    if (b != 0) {
      KeyList both;
      KeyListSet2(both, a, b);
      InputAreaKeyListSet(*area, both);
      area->held = 1;
    }
  };
  keys(kIdBack, environment.history_navigation_keys[0], kKeyUp);
  keys(kIdForward, environment.history_navigation_keys[1], kKeyDown);
  InputAreaButtonSet(*InputAreaCreate(list, kIdWheelUp), kButtonWheelUp);
  InputAreaButtonSet(*InputAreaCreate(list, kIdWheelDown), kButtonWheelDown);
  InputArea* right = InputAreaCreate(list, kIdRightButton);
  InputAreaButtonSet(*right, kButtonRight);
  if (records[kAreaHistoryMouseR].Defined()) {
    right->click_sound = records[kAreaHistoryMouseR].words[kAreaClickSound];
  }
  keys(kIdPageBack, environment.history_navigation_keys[2], 0);
  keys(kIdPageForward, environment.history_navigation_keys[3], 0);
  const std::pair<int, int32_t> recorded[] = {
      {kAreaHistoryPrev, kIdBack},          {kAreaHistoryNext, kIdForward},
      {kAreaHistoryHead, kIdHead},          {kAreaHistoryLast, kIdLast},
      {kAreaHistoryPagePrev, kIdPageBack},  {kAreaHistoryPageNext, kIdPageForward},
      {kAreaHistoryScrollBarH, kIdScrollH}, {kAreaHistoryScrollBarV, kIdScrollV},
      {kAreaHistoryExit, kIdExit},
  };
  for (const auto& [record, id] : recorded) {
    const bool starts_disabled = id == kIdForward || id == kIdLast || id == kIdPageForward;
    InputArea* area = InputAreaAdd(records[size_t(record)], id, 1, starts_disabled ? 1 : 0,
                                   v.context, list, area_sprites, kIndicatorUnshown);
    // The clickable strip is made longer at both ends, so a drag slightly past the bar still hits
    // it: 100 to 300 with a stretch of 10 becomes 90 to 310. The held flag makes the next wait
    // return at once while the left button is down, so the thumb follows the pointer.
    if (area != nullptr && id == kIdScrollV) {
      const int32_t stretch = records[size_t(record)].words[kAreaSpriteY];
      area->top -= stretch;
      area->bottom += stretch;
      area->held = 1;
    }
  }
  int32_t position = 0;
  for (const ScriptArea& script_area : v.context.script_areas) {
    // The position counts skipped areas too, so the id always matches the area's index in
    // script_areas: index 2 is id 16.
    const int32_t id = kScriptAreaFirst + position++;
    if (!script_area.record.HistoryOnly()) continue;
    const bool indicator = script_area.script_name && script_area.script_name->empty();
    InputArea* area = InputAreaAdd(script_area.record, id, 1, 0, v.context, list, area_sprites,
                                   indicator ? kIndicatorNormal : kIndicatorUnshown);
    if (area != nullptr) area->mouse_over = script_area.mouse_over;
  }
}

// Step 7.8. False when the viewer ends.
bool Act(Viewer& v, int32_t id) {
  // A page size of 0 or less still moves by one page, so the page keys cannot get stuck.
  const int32_t page_step = v.window_mode ? std::max(v.context.history_page_size, 1) : 1;
  int32_t wanted = v.top;
  switch (id) {
    case kIdBack:
    case kIdWheelUp:
      wanted = v.top - 1;
      break;
    case kIdForward:
    case kIdWheelDown:
      wanted = v.top + 1;
      break;
    case kIdPageBack:
      wanted = v.top - page_step;
      break;
    case kIdPageForward:
      wanted = v.top + page_step;
      break;
    case kIdHead:
      wanted = 0;
      break;
    case kIdLast:
      wanted = v.last_top;
      break;
    case kIdScrollH:
      break;
    case kIdScrollV: {
      const AreaRecord& record = v.context.area_records[kAreaHistoryScrollBarV];
      const int64_t span = int64_t{record.words[kAreaBottom]} - record.words[kAreaTop];
      // A bar of no height moves nothing.
      if (span > 0) {
        // The pointer is read afresh because a drag ends the wait through the held flag, without a
        // new mouse message to take a position from.
        const Point cursor = ScreenToGamePoint(GameWindowGet().handle,
                                               CursorScreenPositionGet(GameWindowGet().handle));
        // The reverse of ScrollThumbPlace: on a bar from 100 to 300 with last_top 20, a pointer at
        // 150 gives page 5. It is clamped as a double, before the cast, so a pointer beyond the
        // ends gives 0 or last_top.
        wanted = int32_t(
            std::clamp((double(cursor.y) - record.words[kAreaTop]) / double(span) * v.last_top, 0.0,
                       double(v.last_top)));
      }
      break;
    }
    case kIdErase:
    case kIdScreen:
    case kIdExit:
    case kIdRightButton:
    case kNoArea:
      return false;
    default:
      if (id >= kVoiceAreaFirst) {
        VoiceReplay(v, id - kVoiceAreaFirst);
        return true;
      }
      // History-only script areas end the viewer; their scripts are not run.
      return false;
  }
  // A step past the end leaves the viewer when the setting allows it, for example a wheel step
  // from top 8 to 9 with last_top 8. Otherwise it is clamped, as is a step above page 0, which
  // does not end the viewer.
  if (wanted > v.last_top && SystemEnvironmentGet().history_exit_to_next != 0) return false;
  v.top = std::clamp(wanted, 0, v.last_top);
  return true;
}

}  // namespace

// The order matters: layers are taken aside before pages or areas put sprites in them, and those
// sprites are removed before the layers are given back. The early returns come before any shared
// state is changed.
void HistoryModeRun(ScriptContext& context) {
  const bool window_mode = context.history_window != 0;
  if (!window_mode && HistoryPageCount(context) == 0) return;
  if (context.layer_manager == nullptr) return;
  SystemEnvironment& environment = SystemEnvironmentGet();
  GameWindow& window = GameWindowGet();
  Viewer v(context, *context.layer_manager);
  v.window_mode = window_mode;
  v.display = GraphicLayerFind(v.manager, window_mode ? context.history_window_layer_number
                                                      : context.text_window_layer_number);
  // Nothing to draw into: the viewer has no page to show.
  if (v.display == nullptr) return;
  if (context.history_colour_custom != 0) {
    v.colour1 = uint32_t(context.history_colours[0]);
    v.colour2 = uint32_t(context.history_colours[1]);
  }
  // Saving is switched off for the run and the former value is put back on the way out, so a new
  // return between these points would leave it off.
  const uint8_t save_enabled = environment.save_enabled;
  environment.save_enabled = 0;
  PopupMenu* popup = window.popup_menu;
  if (popup != nullptr && environment.popup_menu_without_history_mode == 1) {
    window.popup_menu = nullptr;
  }
  InputAreaList list(window, &context.sound_manager);
  std::vector<Sprite*> area_sprites;
  LayersTakeAside(v);
  PagesMeasure(v, list);
  AreasBuild(v, list, area_sprites);
  for (;;) {
    PagesShow(v, list);
    // With no current area, the next wait looks again at what lies under the pointer and does not
    // start from the area chosen last time.
    list.current = nullptr;
    list.deselect_on_leave = 1;
    list.quiet_first_hover = 1;
    const int32_t id = InputAreaListWaitForever(list);
    // Checked before Act, so an id returned by an interrupted wait does not move the list or start
    // a voice.
    if (environment.load_request != 0 || environment.restart_request != 0) break;
    if (!Act(v, id)) break;
  }
  PendingInputConsume(window);
  ReplayStop(v);
  {
    // The area list is still alive here because HistoryPageClear needs it. Its areas keep pointers
    // to the sprites removed in this block, so their pictures must not be updated from here on.
    RecursiveLockGuard guard(RenderLockGet());
    for (Sprite* sprite : area_sprites) {
      if (sprite != nullptr && sprite->layer != nullptr) SpriteRemove(*sprite->layer, sprite);
    }
    for (HistoryPage& page : v.pages) HistoryPageClear(page, list);
  }
  LayersGiveBack(v);
  WindowUpdateLocked(window);
  window.popup_menu = popup;
  environment.save_enabled = save_enabled;
}

}  // namespace tarn
