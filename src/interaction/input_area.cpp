/*
 * Lets calling code wait until the user picks one of a list of areas by mouse, wheel, key, key
 * sequence or window message. InputAreaListWait registers the list with its window and sleeps on
 * an event, while messages come in through WaiterMessage, move the current area and, once one is
 * chosen, settle the list and set the event. The list is sorted by id, and that order decides
 * which of several matching areas wins. Sprites change under the render lock and their sounds are
 * played after it is released. Areas have to be added before the wait, since an empty list returns
 * at once.
 */
#include "interaction/input_area.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "platform/cursor.h"
#include "platform/win_constants.h"
#include "script/area_record.h"
#include "script/script_context.h"
#include "shell/system_environment.h"
#include "shell/window.h"
#include "shell/window_messages.h"
#include "sound/sound_lock.h"
#include "sound/sound_manager.h"
#include "sound/sound_silenced.h"

namespace tarn {

namespace {

// In the lparam of WM_KEYDOWN, bit 30 is set when the key was already down, which marks an
// auto-repeat.
constexpr uint32_t kKeyRepeatBit = 1u << 30;
constexpr uint32_t kWaiterRetryMs = 100;
constexpr uint32_t kRequestPollMs = 100;
constexpr size_t kHoverSoundsMax = 10;
constexpr uint32_t kVkUp = 38, kVkLeft = 37, kVkNumpad8 = 104, kVkNumpad4 = 100;
constexpr uint32_t kVkDown = 40, kVkRight = 39, kVkNumpad2 = 98, kVkNumpad6 = 102;

bool IsRepeat(uintptr_t lparam) {
  return (uint32_t(lparam) & kKeyRepeatBit) != 0;
}

// Mouse words are signed: a pointer dragged left of or above the window is at a negative
// position, not near 65535.
Point SignedPoint(intptr_t lparam) {
  // The cast to int16_t brings the sign back: a word of 0xFFFB becomes -5, not 65531.
  return {int32_t(int16_t(LowWord(uint32_t(lparam)))),
          int32_t(int16_t(HighWord(uint32_t(lparam))))};
}

WindowHandle HandleOf(const InputAreaList& list) {
  return list.window == nullptr ? kNoWindow : WindowHandle(list.window->handle);
}

Point CursorGamePosition(const InputAreaList& list) {
  const WindowHandle handle = HandleOf(list);
  return ScreenToGamePoint(handle, CursorScreenPositionGet(handle));
}

// In 64 bits: extreme rectangles (the click wait's whole-plane one) must not overflow.
Point Centre(const InputArea& area) {
  return {int32_t(area.left + (int64_t{area.right} - area.left) / 2),
          int32_t(area.top + (int64_t{area.bottom} - area.top) / 2)};
}

// Accepts null, so the result of a search can be passed in without a check of its own.
bool Choosable(const InputArea* area) {
  return area != nullptr && area->not_choosable == 0;
}

// Finds the numbered sound under the sound lock and plays a copy of it once.
void SoundNumberPlay(SoundManager* manager, int32_t number) {
  if (manager == nullptr || number < 0 || SoundSilenced(number)) return;
  SoundLockGuard guard(SoundLock());
  if (SoundObject* sound = manager->SoundFind(number)) SoundOneShotPlay(*sound);
}

// The indicator's own sound, which the manager's tick replays while its flag is set.
void IndicatorSoundPlay(SoundManager* manager, int32_t number) {
  if (manager == nullptr || number < 0) return;
  SoundLockGuard guard(SoundLock());
  if (SoundObject* sound = manager->SoundFind(number)) {
    sound->PlayOnce();
    sound->replay_pending = 1;
  }
}

// Under the render lock. True when the byte changed.
bool SpriteShow(Sprite* sprite, bool show, bool restart = true) {
  if (sprite == nullptr || (sprite->visible != 0) == show) return false;
  if (show && restart) SpriteAnimationRestart(sprite);
  sprite->visible = show ? 1 : 0;
  SpriteInvalidate(*sprite);
  return true;
}

void Present(InputAreaList& list) {
  if (list.window != nullptr) WindowUpdateLocked(*list.window);
}

// A null cursor leaves the present one alone. A window without a handle just stores the cursor.
void CursorSet(InputAreaList& list, const Cursor* cursor) {
  if (list.window == nullptr || cursor == nullptr) return;
  list.window->cursor = cursor;
  if (list.window->handle != kNoWindow) CursorApply(cursor);
}

// Does nothing when the area is already current, so moving the pointer inside one area does not
// play its hover sound again.
void MakeCurrent(InputAreaList& list, InputArea* area, bool update) {
  if (list.current == area) return;
  list.current = area;
  if (update) InputAreaSpritesUpdate(list);
}

// A rectangle chosen by nothing but shown as disabled still answers a click with its sound.
void DisabledClickSound(InputAreaList& list, Point p) {
  const InputArea* found = nullptr;
  for (const InputArea* area = list.first; area != nullptr; area = area->next) {
    // The search runs to the end, so where disabled rectangles overlap the one with the higher id
    // gives the sound.
    if (area->type == kInputAreaRect && area->disabled != 0 && area->Contains(p.x, p.y)) {
      found = area;
    }
  }
  if (found != nullptr) SoundNumberPlay(list.sound_manager, found->disabled_click_sound);
}

// The newest key is at index 0 and the oldest falls off the end: A, B, C becomes D, A, B after D.
// The copy runs backwards because source and target overlap.
void RecentKeysPush(InputAreaList& list, uint32_t key) {
  std::copy_backward(list.recent_keys.begin(), list.recent_keys.end() - 1, list.recent_keys.end());
  list.recent_keys[0] = key;
}

bool Navigable(const InputArea* area) {
  return area->type == kInputAreaRect && area->disabled == 0 && area->not_key_navigable == 0;
}

// Next or previous keys; true when the over byte of the direction chooses the found area.
bool Navigate(InputAreaList& list, bool forward) {
  InputArea* area = forward ? (list.current != nullptr ? list.current->next : list.first)
                            : (list.current != nullptr ? list.current->previous : list.last);
  while (area != nullptr && !Navigable(area)) area = forward ? area->next : area->previous;
  if (area == nullptr) return false;
  MakeCurrent(list, area, true);
  return forward ? area->key_over_next != 0 : area->key_over_prev != 0;
}

// Sub-step 6: true when the choose flag is set.
bool KeyDown(InputAreaList& list, uint32_t key, uintptr_t lparam) {
  const bool repeat = IsRepeat(lparam);
  // Repeats are kept out of the history, so holding a key down counts as one press in a key
  // sequence.
  if (!repeat) RecentKeysPush(list, key);
  // A completed sequence goes before an area bound to the single key, so the last key of a
  // sequence can also have a use of its own.
  InputArea* matched = InputAreaKeySequenceMatch(list);
  if (matched == nullptr) matched = InputAreaKeyFind(list, key, lparam);
  if (matched != nullptr) {
    // A key whose area cannot be chosen is used up here and does not go on to navigation.
    if (!Choosable(matched)) return false;
    list.current = matched;
    return true;
  }
  bool over = false;
  if (KeyListContains(list.next_keys, key)) {
    over = Navigate(list, true);
  } else if (KeyListContains(list.previous_keys, key)) {
    over = Navigate(list, false);
  }
  // A held decide key is ignored, so a press that began before this wait does not choose something
  // through its repeats.
  const bool decide = !repeat && KeyListContains(SystemEnvironmentGet().DecideKeys, key);
  return (decide || over) && Choosable(list.current);
}

void MouseMove(InputAreaList& list, intptr_t lparam, bool* choose) {
  const Point p = ClientToGamePoint(HandleOf(list), SignedPoint(lparam));
  // Windows can send WM_MOUSEMOVE without any movement. Such a message must not take the selection
  // away from an area reached by key.
  if (p.x == list.last_mouse_point.x && p.y == list.last_mouse_point.y) return;
  InputArea* hit = InputAreaHitTest(list, p.x, p.y);
  if (hit != nullptr) {
    MakeCurrent(list, hit, true);
    if (list.current->mouse_over != 0) *choose = true;
  } else if (list.deselect_on_leave != 0 && list.current != nullptr) {
    MakeCurrent(list, nullptr, true);
  }
  list.last_mouse_point = p;
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // With no select cursor set, hovering leaves the window's cursor unchanged.
  if (const Cursor* pointer = environment.select_cursor) {
    CursorSet(list, hit != nullptr && hit->pointer_cursor != 0 ? pointer
                                                               : environment.normal_cursor.load());
  }
}

void LeftButtonDown(InputAreaList& list, uintptr_t wparam, intptr_t lparam, bool* choose) {
  const Point p = ClientToGamePoint(HandleOf(list), SignedPoint(lparam));
  // Button areas are tried before rectangles. If both can be chosen, the rectangle becomes current
  // last and is the one reported.
  InputArea* button = InputAreaButtonFind(list, WM_LBUTTONDOWN, p.x, p.y, wparam);
  if (Choosable(button)) {
    MakeCurrent(list, button, true);
    *choose = true;
  }
  InputArea* hit = InputAreaHitTest(list, p.x, p.y);
  if (Choosable(hit)) {
    MakeCurrent(list, hit, true);
    *choose = true;
  }
  if (!*choose) DisabledClickSound(list, p);
}

// Sub-step 7: indicators follow the cursor, or the current area's centre when it lies outside it.
void HoverRefresh(InputAreaList& list) {
  Point p = CursorGamePosition(list);
  const InputArea* current = list.current;
  // After keyboard navigation the pointer may be far from the current area. Its centre then stands
  // in for the pointer, so the indicators match what is selected.
  if (current != nullptr && current->id >= 0 && !current->Contains(p.x, p.y)) {
    p = Centre(*current);
  }
  InputAreaIndicatorsUpdate(list, p.x, p.y);
}

// The message and the chosen area are stored before the event is set, because the waiting code
// reads them as soon as it wakes. Setting settled makes later messages do nothing until the next
// wait.
void Choose(InputAreaList& list, uint32_t message, uintptr_t wparam, intptr_t lparam) {
  CursorSet(list, SystemEnvironmentGet().normal_cursor);
  if (list.current != nullptr) SoundNumberPlay(list.sound_manager, list.current->click_sound);
  list.message = message;
  list.wparam = uint32_t(wparam);
  list.lparam = uint32_t(lparam);
  list.chosen = list.current;
  list.settled = true;
  if (list.event != nullptr) list.event->Set();
}

// Ends a wait without a choice. Clearing both chosen and current is what makes ResultId return
// kNoArea.
void Wake(InputAreaList& list) {
  list.woken = 1;
  list.chosen = nullptr;
  list.current = nullptr;
  list.settled = true;
  if (list.event != nullptr) list.event->Set();
}

bool MessageArea(InputAreaList& list, uint32_t message) {
  InputArea* found = nullptr;
  for (InputArea* area = list.first; area != nullptr; area = area->next) {
    if (area->type == kInputAreaMessage && area->message_number == message) found = area;
  }
  if (!Choosable(found)) return false;
  MakeCurrent(list, found, true);
  return true;
}

// Step 4 of the wait: a held button or a held-byte rectangle under the held left button.
InputArea* HeldAtStart(InputAreaList& list) {
  const Point p = CursorGamePosition(list);
  // Message 0 matches no button press or wheel turn, so just the areas that test the live button
  // state can be found here.
  InputArea* button = InputAreaButtonFind(list, 0, p.x, p.y, 0);
  if (button != nullptr && button->held != 0) return button;
  // A rectangle with the held flag counts as chosen while the left button stays down, so repeated
  // waits on it return at once and let the caller follow a drag.
  if (list.window == nullptr || list.window->left_button.down == 0) return nullptr;
  InputArea* hit = InputAreaHitTest(list, p.x, p.y);
  return Choosable(hit) && hit->held != 0 ? hit : nullptr;
}

bool Register(InputAreaList& list) {
  bool told = false;
  // A full waiter table is retried every 100 ms and reported once, not on each try. A pending
  // system request gives up, so the caller does not hang during a load or restart.
  while (!WindowWaiterAdd(*list.window, &list)) {
    if (!told) {
      std::fprintf(stderr, "tarn: every waiter slot of the window is taken; retrying\n");
      told = true;
    }
    if (SystemRequestPending(SystemEnvironmentGet())) return false;
    Sleep(kWaiterRetryMs);
  }
  return true;
}

// Waits for the event in slices, so that a request ends a wait nobody wakes.
bool EventWait(InputAreaList& list, uint32_t timeout_ms) {
  const uint32_t start = TickCountGet();
  for (;;) {
    uint32_t slice = kRequestPollMs;
    if (timeout_ms != kInfinite) {
      // Unsigned subtraction stays right when the tick counter wraps. A timeout of 250 ms is
      // waited in slices of about 100, 100 and 50, and the last IsSet catches an event set just
      // before the end.
      const uint32_t elapsed = TickCountGet() - start;
      if (elapsed >= timeout_ms) return list.event->IsSet();
      slice = std::min(slice, timeout_ms - elapsed);
    }
    if (list.event->Wait(slice)) return true;
    if (SystemRequestPending(SystemEnvironmentGet())) return false;
  }
}

// The chosen area goes before the current one. With neither, as after Wake, the result is kNoArea.
int32_t ResultId(const InputAreaList& list) {
  if (list.chosen != nullptr) return list.chosen->id;
  if (list.current != nullptr) return list.current->id;
  return kNoArea;
}

bool AnyDown(const InputCounter& counter) {
  return counter.down != 0;
}

}  // namespace

// The arrow keys and their number pad counterparts are the default navigation keys. The list keeps
// a pointer to the window, which must outlive it.
InputAreaList::InputAreaList(Window& owner, SoundManager* sounds)
    : window(&owner), sound_manager(sounds) {
  KeyListSet(previous_keys, std::array<uint32_t, 4>{kVkUp, kVkLeft, kVkNumpad8, kVkNumpad4}.data(),
             4);
  KeyListSet(next_keys, std::array<uint32_t, 4>{kVkDown, kVkRight, kVkNumpad2, kVkNumpad6}.data(),
             4);
}

InputAreaList::~InputAreaList() {
  InputAreaListFree(*this);
}

void InputAreaList::WaiterMessage(WindowHandle handle, uint32_t message_number,
                                  uintptr_t message_wparam, intptr_t message_lparam) {
  InputAreaListMessage(*this, handle, message_number, message_wparam, message_lparam);
}

// Sprites are not removed here, because the layers own them and the areas merely point to them.
// The next pointer is read before the delete, as the area is gone afterwards.
void InputAreaListFree(InputAreaList& list) {
  list.event.reset();
  for (InputArea* area = list.first; area != nullptr;) {
    InputArea* next = area->next;
    delete area;
    area = next;
  }
  list.first = list.last = list.current = list.chosen = nullptr;
}

// Keeps the list in ascending order of id. Adding 2 to 1 and 3 puts it between them, and an equal
// id goes behind those already there. The list owns the area, so the caller must not delete it.
InputArea* InputAreaCreate(InputAreaList& list, int32_t id) {
  auto* area = new InputArea;
  area->id = id;
  InputArea* after = list.first;
  while (after != nullptr && after->id <= id) after = after->next;
  // Before `after`, or at the end.
  area->next = after;
  area->previous = after != nullptr ? after->previous : list.last;
  (area->previous != nullptr ? area->previous->next : list.first) = area;
  (after != nullptr ? after->previous : list.last) = area;
  return area;
}

void InputAreaRectSet(InputArea& area, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  area.type = kInputAreaRect;
  area.left = left;
  area.top = top;
  area.right = right;
  area.bottom = bottom;
}

// Leaves the rectangle alone. If all four sides are 0, InputAreaButtonFind accepts the button
// anywhere in the window.
void InputAreaButtonSet(InputArea& area, int32_t kind) {
  area.type = kInputAreaButton;
  area.button_kind = kind;
}

void InputAreaKeySet(InputArea& area, uint32_t key) {
  InputAreaKeyRepeatSet(area, key, 0);
}

// KeyListSet drops a key of 0, so an unset key gives an area with an empty list that no key press
// matches.
void InputAreaKeyRepeatSet(InputArea& area, uint32_t key, uint8_t held) {
  area.type = kInputAreaKeys;
  KeyListSet(area.keys, &key, 1);
  area.held = held;
}

void InputAreaKeyListSet(InputArea& area, KeyList keys) {
  area.type = kInputAreaKeys;
  area.keys = keys;
  // Repeats are off after this call. A caller that wants them has to set held afterwards.
  area.held = 0;
}

// The keys come in typing order and are stored newest first, like recent_keys, so the two can be
// compared index by index. A, B, C followed by zeros is stored as C, B, A.
void InputAreaKeySequenceSet(InputArea& area,
                             const std::array<uint32_t, kKeySequenceLength>& keys) {
  area.type = kInputAreaKeySequence;
  area.key_sequence = {};
  int used = kKeySequenceLength;
  while (used > 0 && keys[size_t(used - 1)] == 0) --used;
  for (int i = 0; i < used; ++i) area.key_sequence[size_t(i)] = keys[size_t(used - 1 - i)];
}

void InputAreaMessageSet(InputArea& area, uint32_t message_number) {
  area.type = kInputAreaMessage;
  area.message_number = message_number;
}

// When several areas share an id, the one created first is returned, since newer ones are placed
// behind it.
InputArea* InputAreaFind(InputAreaList& list, int32_t id) {
  for (InputArea* area = list.first; area != nullptr; area = area->next) {
    if (area->id == id) return area;
  }
  return nullptr;
}

bool InputAreaRemove(InputAreaList& list, int32_t id) {
  InputArea* area = InputAreaFind(list, id);
  // A missing id also counts as success, so callers can remove an area without knowing whether it
  // was made.
  if (area == nullptr) return true;
  (area->previous != nullptr ? area->previous->next : list.first) = area->next;
  (area->next != nullptr ? area->next->previous : list.last) = area->previous;
  // Both pointers are cleared before the delete, otherwise ResultId could read an area that no
  // longer exists.
  if (list.current == area) list.current = nullptr;
  if (list.chosen == area) list.chosen = nullptr;
  delete area;
  return true;
}

void InputAreaListPrevKeysSet(InputAreaList& list, KeyList keys) {
  list.previous_keys = keys;
}

void InputAreaListNextKeysSet(InputAreaList& list, KeyList keys) {
  list.next_keys = keys;
}

// Later areas lie on top: where ids 0 and 6 overlap, 6 is returned. An area with mouse_over ends
// the search at once, so those behind it in the list cannot cover it.
InputArea* InputAreaHitTest(InputAreaList& list, int32_t x, int32_t y) {
  InputArea* result = nullptr;
  for (InputArea* area = list.first; area != nullptr; area = area->next) {
    if (area->type != kInputAreaRect || area->disabled != 0 || !area->Contains(x, y)) continue;
    result = area;
    if (area->mouse_over != 0) break;
  }
  return result;
}

InputArea* InputAreaButtonFind(InputAreaList& list, uint32_t message, int32_t x, int32_t y,
                               uintptr_t wparam) {
  // The high word of wparam is the signed wheel turn: 120 is one notch up, while 0xFF88 is read as
  // -120, one notch down.
  const int32_t wheel = int16_t(HighWord(uint32_t(wparam)));
  const Window* window = list.window;
  for (InputArea* area = list.first; area != nullptr; area = area->next) {
    if (area->type != kInputAreaButton || area->disabled != 0) continue;
    const bool anywhere =
        area->left == 0 && area->top == 0 && area->right == 0 && area->bottom == 0;
    if (!anywhere && !area->Contains(x, y)) continue;
    bool match = false;
    switch (area->button_kind) {
      case kButtonLeft:
        // A held area looks at the window's live button state and so matches whatever the message
        // is. The others need the press itself.
        match = area->held != 0 ? window != nullptr && AnyDown(window->left_button)
                                : message == WM_LBUTTONDOWN;
        break;
      case kButtonRight:
        match = area->held != 0 ? window != nullptr && AnyDown(window->right_button)
                                : message == WM_RBUTTONDOWN;
        break;
      case kButtonMiddle:
        match = area->held != 0 ? window != nullptr && AnyDown(window->middle_button)
                                : message == WM_MBUTTONDOWN;
        break;
      case kButtonWheelUp:
        match = message == WM_MOUSEWHEEL && wheel >= 1;
        break;
      case kButtonWheelDown:
        match = message == WM_MOUSEWHEEL && wheel < 0;
        break;
      default:
        break;
    }
    // The first match wins, so among overlapping button areas the lowest id is taken, unlike in
    // InputAreaHitTest.
    if (match) return area;
  }
  return nullptr;
}

InputArea* InputAreaKeyFind(InputAreaList& list, uint32_t key, uintptr_t lparam) {
  if (key == 0) return nullptr;
  for (InputArea* area = list.first; area != nullptr; area = area->next) {
    if (area->type != kInputAreaKeys || area->disabled != 0) continue;
    if (!KeyListContains(area->keys, key)) continue;
    // An area that does not take repeats is passed over and the search goes on, so a later area
    // with the same key and the held flag can still answer.
    if (area->held == 0 && IsRepeat(lparam)) continue;
    return area;
  }
  return nullptr;
}

InputArea* InputAreaKeySequenceMatch(InputAreaList& list) {
  for (InputArea* area = list.first; area != nullptr; area = area->next) {
    if (area->type != kInputAreaKeySequence || area->disabled != 0) continue;
    // An empty sequence would match anything.
    if (area->key_sequence[0] == 0) continue;
    bool match = true;
    // The comparison stops at the first 0, so a stored C, B, A matches as soon as those are the
    // last three keys, whatever was pressed before them.
    for (size_t i = 0; i < area->key_sequence.size() && area->key_sequence[i] != 0; ++i) {
      if (area->key_sequence[i] != list.recent_keys[i]) {
        match = false;
        break;
      }
    }
    if (match) return area;
  }
  return nullptr;
}

// Puts each area that is not an indicator into one of three states: hover when current, even if
// disabled, otherwise the third sprite when disabled, otherwise the normal one.
void InputAreaSpritesUpdate(InputAreaList& list) {
  std::vector<int32_t> sounds;
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (InputArea* area = list.first; area != nullptr; area = area->next) {
      if (area->type == kInputAreaIndicator) continue;
      const bool current = area == list.current;
      const bool disabled = !current && area->disabled != 0;
      SpriteShow(area->hover_sprite, current);
      SpriteShow(area->normal_sprite, !current && !disabled);
      SpriteShow(area->third_sprite, disabled);
      // first_hover is set just while InputAreaListWait picks its starting area. With
      // quiet_first_hover, an area already under the pointer then lights up without a sound.
      const bool quiet = list.quiet_first_hover != 0 && list.first_hover != 0;
      if (current && !quiet && area->hover_sound >= 0 && sounds.size() < kHoverSoundsMax) {
        sounds.push_back(area->hover_sound);
      }
    }
  }
  Present(list);
  // Played after the render lock is released, so the sound lock is not taken while drawing is
  // blocked.
  for (int32_t number : sounds) SoundNumberPlay(list.sound_manager, number);
}

void InputAreaIndicatorsUpdate(InputAreaList& list, int32_t x, int32_t y) {
  const InputArea* current = list.current;
  // An indicator lights up when it contains the pointer or the centre of the current area. A
  // current area marked neutral has no such effect.
  const bool follow = current != nullptr && current->indicator_neutral == 0;
  const Point centre = follow ? Centre(*current) : Point{};
  std::vector<int32_t> sounds;
  bool changed = false;
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (InputArea* area = list.first; area != nullptr; area = area->next) {
      if (area->type != kInputAreaIndicator) continue;
      const bool hovered = area->Contains(x, y) || (follow && area->Contains(centre.x, centre.y));
      // Comparing with the stored state limits the work to the moment of change, so the hover
      // sound plays once on entry and not at each mouse message.
      if (hovered && area->indicator_state != kIndicatorHovered) {
        changed |= SpriteShow(area->normal_sprite, false);
        changed |= SpriteShow(area->hover_sprite, true);
        changed |= SpriteShow(area->third_sprite, false);
        if (area->hover_sound >= 0) sounds.push_back(area->hover_sound);
        area->indicator_state = kIndicatorHovered;
      } else if (!hovered && area->indicator_state != kIndicatorNormal) {
        changed |= SpriteShow(area->normal_sprite, true);
        changed |= SpriteShow(area->hover_sprite, false);
        // In the normal state the third sprite is shown along with the normal one, and its
        // animation goes on from where it was instead of starting again.
        changed |= SpriteShow(area->third_sprite, true, false);
        area->indicator_state = kIndicatorNormal;
      }
    }
  }
  if (changed) Present(list);
  for (int32_t number : sounds) IndicatorSoundPlay(list.sound_manager, number);
}

bool InputAreaListMessage(InputAreaList& list, WindowHandle, uint32_t message, uintptr_t wparam,
                          intptr_t lparam) {
  // After a choice or a wake, further messages are dropped, so a quick second click cannot replace
  // the first result before the waiting code has read it.
  if (list.settled) return true;
  if (message == kWaiterWakeMessage) {
    Wake(list);
    return true;
  }
  // Message areas come before the mouse and key handling, so an area for a given message number
  // takes it over completely.
  if (MessageArea(list, message)) {
    Choose(list, message, wparam, lparam);
    return true;
  }
  bool choose = false;
  switch (message) {
    case WM_MOUSEMOVE:
      MouseMove(list, lparam, &choose);
      break;
    case WM_LBUTTONDOWN:
      LeftButtonDown(list, wparam, lparam, &choose);
      break;
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      const Point p = SignedPoint(lparam);
      if (InputArea* found = InputAreaButtonFind(list, message, p.x, p.y, wparam)) {
        // Current is set directly, without MakeCurrent, so a button area can be chosen without
        // touching the hover sprites.
        list.current = found;
        Choose(list, message, wparam, lparam);
      }
      return true;
    }
    case WM_MOUSEWHEEL: {
      // The position in WM_MOUSEWHEEL is in screen coordinates, unlike that of the button
      // messages, so it needs a different conversion.
      const Point p = ScreenToGamePoint(HandleOf(list), SignedPoint(lparam));
      if (InputArea* found = InputAreaButtonFind(list, message, p.x, p.y, wparam)) {
        list.current = found;
        Choose(list, message, wparam, lparam);
      }
      return true;
    }
    case WM_KEYDOWN:
      choose = KeyDown(list, uint32_t(wparam), uintptr_t(lparam));
      break;
    default:
      return true;
  }
  // Done before Choose, so the indicators already match the final current area when the waiting
  // code wakes.
  HoverRefresh(list);
  if (choose) Choose(list, message, wparam, lparam);
  return true;
}

int32_t InputAreaListWait(InputAreaList& list, uint32_t timeout_ms) {
  if (list.first == nullptr || list.window == nullptr) return ResultId(list);
  list.first_hover = 1;
  if (list.event == nullptr) list.event = std::make_unique<Event>(true, false);
  // A current area set by the caller is kept as the starting selection. Otherwise the area under
  // the pointer, if there is one, is lit at once without waiting for a mouse message.
  if (list.current == nullptr) {
    const Point p = CursorGamePosition(list);
    list.current = InputAreaHitTest(list, p.x, p.y);
    InputAreaIndicatorsUpdate(list, p.x, p.y);
    InputAreaSpritesUpdate(list);
  }
  list.first_hover = 0;
  // Tested before registering, so a held button returns at once without sleeping on the event.
  if (InputArea* held = HeldAtStart(list)) {
    list.wait_result = kWaitSignalled;
    return held->id;
  }
  list.wait_result = kWaitSignalled;
  // Both resets must come before Register. Messages can arrive as soon as the list is registered,
  // and a later reset would wipe out a choice already made.
  list.event->Reset();
  list.settled = false;
  if (!Register(list)) {
    Wake(list);
    return ResultId(list);
  }
  const bool signalled = EventWait(list, timeout_ms);
  // Removed on both outcomes, as the window would otherwise keep a pointer to a list that may soon
  // be gone.
  WindowWaiterRemove(*list.window, &list);
  if (!signalled) {
    // An unsignalled wait has two causes. A system request clears the selection, so the result is
    // kNoArea, while a real timeout is marked in wait_result.
    if (SystemRequestPending(SystemEnvironmentGet())) {
      Wake(list);
    } else {
      list.wait_result = kWaitTimedOut;
    }
  }
  list.settled = false;
  return ResultId(list);
}

int32_t InputAreaListWaitForever(InputAreaList& list) {
  return InputAreaListWait(list, kInfinite);
}

InputArea* InputAreaAdd(const AreaRecord& record, int32_t id, int32_t not_key_navigable,
                        int32_t disabled, ScriptContext& context, InputAreaList& list,
                        std::vector<Sprite*>& sprites, int32_t indicator) {
  if (!record.Defined() || context.layer_manager == nullptr) return nullptr;
  const auto& w = record.words;
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = GraphicLayerFind(*context.layer_manager, w[kAreaLayer]);
  // Visibility counts at the moment of the call: a hidden layer gives no area, and showing it
  // later does not add one.
  if (layer == nullptr || layer->visible == 0) return nullptr;
  InputArea* area = InputAreaCreate(list, id);
  // The record is relative to its layer, while areas are in window coordinates: left 20 on a layer
  // at x 100 becomes 120. The position is taken once, so the area does not follow a layer that
  // moves later.
  const int32_t dx = int32_t(layer->x), dy = int32_t(layer->y);
  InputAreaRectSet(*area, w[kAreaLeft] + dx, w[kAreaTop] + dy, w[kAreaRight] + dx,
                   w[kAreaBottom] + dy);
  area->not_key_navigable = not_key_navigable;
  area->disabled = disabled;
  area->pointer_cursor = 1;
  // The rectangle is kept, but InputAreaHitTest now skips the area, so an indicator reacts to the
  // pointer without being clickable.
  if (indicator == 1) area->type = kInputAreaIndicator;
  // Without a source layer the area works as usual but has no pictures.
  GraphicLayer* source = w[kAreaSourceLayer] >= 0
                             ? GraphicLayerFind(*context.layer_manager, w[kAreaSourceLayer])
                             : nullptr;
  Sprite** slots[] = {&area->normal_sprite, &area->hover_sprite, &area->third_sprite};
  const int32_t patterns[] = {w[kAreaNormalPattern], w[kAreaHoverPattern], w[kAreaThirdPattern]};
  for (size_t i = 0; source != nullptr && i < std::size(patterns); ++i) {
    if (patterns[i] < 0) continue;
    auto sprite = std::make_unique<Sprite>();
    if (!SpriteGraphicBind(*sprite, &source->image, patterns[i], w[kAreaSpriteX], w[kAreaSpriteY],
                           0, 0)) {
      continue;
    }
    sprite->kind = kSpriteEnginePicture;
    // The plain pointer is taken first, because SpriteAdd moves the sprite into the layer and
    // leaves the unique_ptr empty.
    Sprite* raw = sprite.get();
    // A full layer refuses it: the area goes without that sprite.
    if (!SpriteAdd(*layer, sprite)) continue;
    *slots[i] = raw;
    // Just the sprites that a layer accepted are listed. The caller has to take them out again, as
    // freeing the area list does not.
    sprites.push_back(raw);
  }
  area->hover_sound = w[kAreaHoverSound];
  area->click_sound = w[kAreaClickSound];
  area->disabled_click_sound = w[kAreaDisabledClickSound];
  return area;
}

// Looks for the layer that holds the pointer before using the sprite, so one that has already gone
// with its layer's contents is passed over.
void AreaSpritesRemove(ScriptContext& context, std::vector<Sprite*>& sprites) {
  if (context.layer_manager != nullptr) {
    RecursiveLockGuard guard(RenderLockGet());
    for (Sprite* sprite : sprites) {
      for (GraphicLayer* layer = context.layer_manager->first; layer != nullptr;
           layer = layer->next) {
        if (!SpriteContains(*layer, sprite)) continue;
        // Has to come before the removal, since the sprite's place can no longer be marked for
        // redraw once it is gone.
        if (sprite->visible != 0) SpriteInvalidate(*sprite);
        SpriteRemove(*layer, sprite);
        break;
      }
    }
  }
  sprites.clear();
}

// Client and game coordinates are the same here, so the point is returned unchanged.
Point ClientToGamePoint(WindowHandle, Point point) {
  return point;
}

Point ScreenToGamePoint(WindowHandle window, Point point) {
  return ScreenToClient(window, point);
}

void KeyListSet(KeyList& list, const uint32_t* codes, int32_t count) {
  std::lock_guard guard(KeyListLock());
  list = KeyList();
  // Codes of 0 are left out and anything beyond the capacity is ignored: 38, 0, 40 gives a list of
  // two keys.
  for (int32_t i = 0; i < std::min(count, KeyList::kCapacity); ++i) {
    if (codes[i] != 0) list.keys[size_t(list.count++)] = codes[i];
  }
}

void KeyListSet2(KeyList& list, uint32_t a, uint32_t b) {
  std::lock_guard guard(KeyListLock());
  list = KeyList();
  list.keys[0] = a;
  list.keys[1] = b;
  // Unlike KeyListSet, this counts a 0 as an entry. It does no harm in an area's key list, because
  // InputAreaKeyFind refuses key 0.
  list.count = 2;
}

void KeyListSet3(KeyList& list, uint32_t a, uint32_t b, uint32_t c) {
  std::lock_guard guard(KeyListLock());
  list = KeyList();
  list.keys[0] = a;
  list.keys[1] = b;
  list.keys[2] = c;
  list.count = 3;
}

}  // namespace tarn
