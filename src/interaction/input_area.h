#pragma once

// Every wait in which the reader may do more than one thing is a list of input areas: what
// chooses each (a rectangle, a button or wheel direction, a key, a typed sequence, a window
// message) and how it looks and sounds while hovered. The GameThread builds the list and blocks
// on its event; the UI thread hands it the window's messages while it is registered.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sync.h"
#include "platform/window_system.h"
#include "shell/key_list.h"
#include "shell/window_waiter.h"

namespace tarn {

class Sprite;
class SoundManager;
class Window;
struct ScriptContext;
struct AreaRecord;

inline constexpr int32_t kInputAreaRect = 0;
inline constexpr int32_t kInputAreaButton = 1;
inline constexpr int32_t kInputAreaKeys = 2;
inline constexpr int32_t kInputAreaKeySequence = 3;
inline constexpr int32_t kInputAreaMessage = 4;
inline constexpr int32_t kInputAreaIndicator = 5;

inline constexpr int32_t kButtonLeft = 1;
inline constexpr int32_t kButtonRight = 2;
inline constexpr int32_t kButtonMiddle = 3;
inline constexpr int32_t kButtonWheelUp = 4;
inline constexpr int32_t kButtonWheelDown = 5;

inline constexpr int32_t kIndicatorUnshown = 0;
inline constexpr int32_t kIndicatorNormal = 1;
inline constexpr int32_t kIndicatorHovered = 2;

inline constexpr int kKeySequenceLength = 16;
inline constexpr int32_t kSoundNone = -1;
inline constexpr uint32_t kWaitSignalled = 0;
inline constexpr uint32_t kWaitTimedOut = 258;
inline constexpr int32_t kNoArea = -1;

struct InputArea {
  InputArea* previous = nullptr;
  InputArea* next = nullptr;
  int32_t type = kInputAreaRect;
  int32_t id = 0;
  int32_t user_value = 0;
  int32_t button_kind = 0;
  // Newest first, zero-terminated.
  std::array<uint32_t, kKeySequenceLength> key_sequence{};
  KeyList keys;
  uint8_t held = 0;
  // All four edges belong to the rectangle.
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t disabled = 0;
  int32_t not_key_navigable = 0;
  uint32_t message_number = 0;
  int32_t indicator_state = kIndicatorUnshown;
  uint8_t pointer_cursor = 0;
  uint8_t indicator_neutral = 0;
  uint8_t not_choosable = 0;
  uint8_t mouse_over = 0;
  uint8_t key_over_prev = 0;
  uint8_t key_over_next = 0;
  // Owned by the builder; they live in layers.
  Sprite* normal_sprite = nullptr;
  Sprite* hover_sprite = nullptr;
  Sprite* third_sprite = nullptr;
  // Sound numbers, looked up when played: a script may delete a sound while the list lives.
  int32_t hover_sound = kSoundNone;
  int32_t click_sound = kSoundNone;
  int32_t disabled_click_sound = kSoundNone;

  bool Contains(int32_t x, int32_t y) const {
    return left <= x && x <= right && top <= y && y <= bottom;
  }
};

class InputAreaList : public WindowWaiter {
 public:
  // InputAreaListCtor. The sounds of the areas are found in `sounds` (none: silent).
  explicit InputAreaList(Window& window, SoundManager* sounds = nullptr);
  // InputAreaListDtor: InputAreaListFree.
  ~InputAreaList() override;
  InputAreaList(const InputAreaList&) = delete;
  InputAreaList& operator=(const InputAreaList&) = delete;

  void WaiterMessage(WindowHandle window, uint32_t message, uintptr_t wparam,
                     intptr_t lparam) override;

  InputArea* first = nullptr;
  InputArea* last = nullptr;
  InputArea* current = nullptr;
  InputArea* chosen = nullptr;
  std::unique_ptr<Event> event;
  uint32_t wait_result = kWaitSignalled;
  uint8_t woken = 0;
  uint8_t deselect_on_leave = 0;
  uint8_t quiet_first_hover = 0;
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
  Window* window = nullptr;
  uint8_t first_hover = 0;
  std::array<uint32_t, kKeySequenceLength> recent_keys{};
  Point last_mouse_point{0x7FFFFFFF, 0x7FFFFFFF};
  KeyList previous_keys;
  KeyList next_keys;
  SoundManager* sound_manager = nullptr;
  // Set with the event: later messages of the same wait are not heard, so the choice stays.
  std::atomic<bool> settled{false};
};

void InputAreaListFree(InputAreaList& list);
InputArea* InputAreaCreate(InputAreaList& list, int32_t id);
void InputAreaRectSet(InputArea& area, int32_t left, int32_t top, int32_t right, int32_t bottom);
void InputAreaButtonSet(InputArea& area, int32_t kind);
void InputAreaKeySet(InputArea& area, uint32_t key);
void InputAreaKeyRepeatSet(InputArea& area, uint32_t key, uint8_t held);
void InputAreaKeyListSet(InputArea& area, KeyList keys);
// Codes in typing order, zero-padded at the end.
void InputAreaKeySequenceSet(InputArea& area, const std::array<uint32_t, kKeySequenceLength>& keys);
void InputAreaMessageSet(InputArea& area, uint32_t message_number);
InputArea* InputAreaFind(InputAreaList& list, int32_t id);
// Also drops the area from current and chosen, so neither is left on a freed area.
bool InputAreaRemove(InputAreaList& list, int32_t id);
void InputAreaListPrevKeysSet(InputAreaList& list, KeyList keys);
void InputAreaListNextKeysSet(InputAreaList& list, KeyList keys);

InputArea* InputAreaHitTest(InputAreaList& list, int32_t x, int32_t y);
InputArea* InputAreaButtonFind(InputAreaList& list, uint32_t message, int32_t x, int32_t y,
                               uintptr_t wparam);
InputArea* InputAreaKeyFind(InputAreaList& list, uint32_t key, uintptr_t lparam);
InputArea* InputAreaKeySequenceMatch(InputAreaList& list);
void InputAreaSpritesUpdate(InputAreaList& list);
void InputAreaIndicatorsUpdate(InputAreaList& list, int32_t x, int32_t y);

// kInfinite: no time-out. The id of the chosen area, else the current one, else -1; a load,
// restart, closing or quit request ends the wait as the wake-up does.
int32_t InputAreaListWait(InputAreaList& list, uint32_t timeout_ms);
int32_t InputAreaListWaitForever(InputAreaList& list);
// The UI thread's handling of one window message; true for every message.
bool InputAreaListMessage(InputAreaList& list, WindowHandle window, uint32_t message,
                          uintptr_t wparam, intptr_t lparam);

// An area of a defined record whose display layer exists and is visible, with hidden sprites
// of its patterns (appended to `sprites`) and its sound numbers; else null.
InputArea* InputAreaAdd(const AreaRecord& record, int32_t id, int32_t not_key_navigable,
                        int32_t disabled, ScriptContext& context, InputAreaList& list,
                        std::vector<Sprite*>& sprites, int32_t indicator);

// Takes each sprite out of whichever layer of the context still holds it and frees it; empties
// the list.
void AreaSpritesRemove(ScriptContext& context, std::vector<Sprite*>& sprites);

// Window or screen positions to game coordinates. The platform already maps full-screen
// positions through its viewport, so client positions are game positions.
Point ClientToGamePoint(WindowHandle window, Point point);
Point ScreenToGamePoint(WindowHandle window, Point point);

void KeyListSet(KeyList& list, const uint32_t* codes, int32_t count);
void KeyListSet2(KeyList& list, uint32_t a, uint32_t b);
void KeyListSet3(KeyList& list, uint32_t a, uint32_t b, uint32_t c);

}  // namespace tarn
