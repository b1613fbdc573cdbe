// Input-area lists fed window messages directly, as the UI thread hands them on: no SDL.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interaction/input_area.h"
#include "platform/win_constants.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/window_messages.h"

namespace tarn {
namespace {

// Bit 30 of a WM_KEYDOWN lparam tells that the key was already down, which is how Windows marks an
// auto-repeated press.
constexpr uint32_t kRepeat = 1u << 30;

struct Msg {
  uint32_t message;
  uintptr_t wparam;
  intptr_t lparam;
};

// Each coordinate is cut to 16 bits, x in the low word and y in the high word, so a negative x
// travels as a large word: -100 becomes 65436. The handler has to widen the words as signed values
// to get -100 back.
Msg Move(int x, int y) {
  return {WM_MOUSEMOVE, 0, intptr_t(MakeLong(uint16_t(x), uint16_t(y)))};
}
Msg Click(int x, int y) {
  return {WM_LBUTTONDOWN, 0, intptr_t(MakeLong(uint16_t(x), uint16_t(y)))};
}
Msg Key(uint32_t key, bool repeat = false) {
  return {WM_KEYDOWN, key, intptr_t(repeat ? kRepeat : 0)};
}
// The delta sits in the high word as 16 bits, so -120 is sent as 65416. The low word, which
// carries held keys and buttons, stays 0.
Msg Wheel(int16_t delta) {
  return {WM_MOUSEWHEEL, uintptr_t(MakeLong(0, uint16_t(delta))), 0};
}

// Returns a reference to the area held by the list, so a case can set flags such as mouse_over or
// disabled on it in the same statement.
InputArea& Rect(InputAreaList& list, int32_t id, int32_t l, int32_t t, int32_t r, int32_t b) {
  InputArea& area = *InputAreaCreate(list, id);
  InputAreaRectSet(area, l, t, r, b);
  return area;
}

InputArea& Button(InputAreaList& list, int32_t id, int32_t kind) {
  InputArea& area = *InputAreaCreate(list, id);
  InputAreaButtonSet(area, kind);
  return area;
}

// Three rectangles in a row, ids 1 to 3, 10 pixels apart.
void Row(InputAreaList& list) {
  // The areas cover x 20 to 30, 40 to 50 and 60 to 70 with y 0 to 10, so (25, 5) hits id 1, (45,
  // 5) hits id 2 and (15, 5) hits none.
  for (int32_t id = 1; id <= 3; ++id) Rect(list, id, id * 20, 0, id * 20 + 10, 10);
}

// One table row: build fills an empty list, the messages go in one after another, and the two ids
// are compared only after the last of them.
struct Case {
  const char* name;
  std::function<void(InputAreaList&)> build;
  std::vector<Msg> messages;
  int32_t chosen;   // -1: none
  int32_t current;  // -1: none
};

class InputAreaMessageTest : public testing::Test {
 protected:
  // Runs once before each test, not between the rows of the table test, so those rows share one
  // initialized environment.
  void SetUp() override { SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr); }
};

TEST_F(InputAreaMessageTest, MessagesMoveTheCurrentAreaAndChooseAsTheirRulesSay) {
  const Case cases[] = {
      {"later rectangle wins the overlap",
       [](InputAreaList& l) {
         // Both rectangles contain (45, 45). Without mouse_over the hit test goes on after a
         // match, so the last match in list order counts.
         Rect(l, 1, 0, 0, 50, 50);
         Rect(l, 2, 40, 40, 90, 90);
       },
       {Click(45, 45)},
       2,
       2},
      {"first mouse-over rectangle ends the hit test",
       [](InputAreaList& l) {
         // The same overlap as above, but an area with mouse_over stops the search as soon as it
         // matches, so id 2 is never reached.
         Rect(l, 1, 0, 0, 50, 50).mouse_over = 1;
         Rect(l, 2, 40, 40, 90, 90).mouse_over = 1;
       },
       {Click(45, 45)},
       1,
       1},
      {"right and bottom edges are inside",
       [](InputAreaList& l) { Rect(l, 4, 0, 0, 10, 10); },
       {Click(10, 10)},
       4,
       4},
      {"beside every rectangle nothing happens", Row, {Click(15, 5)}, -1, -1},
      {"mouse words are signed: left of the window is not far right",
       [](InputAreaList& l) { Rect(l, 1, 60000, 0, 65535, 10); },
       {Click(-100, 5)},
       -1,
       -1},
      {"moving onto a mouse-over area chooses it",
       [](InputAreaList& l) { Rect(l, 3, 0, 0, 10, 10).mouse_over = 1; },
       {Move(5, 5)},
       3,
       3},
      {"a move only hovers", Row, {Move(45, 5)}, -1, 2},
      {"a rectangle under the click wins over a left-button area",
       [](InputAreaList& l) {
         // The click lies inside the rectangle and also satisfies the left-button area, so this
         // row fixes which kind takes precedence.
         Button(l, 9, kButtonLeft);
         Rect(l, 1, 0, 0, 10, 10);
       },
       {Click(5, 5)},
       1,
       1},
      {"a left-button area answers a click anywhere else",
       [](InputAreaList& l) {
         Button(l, 9, kButtonLeft);
         Rect(l, 1, 0, 0, 10, 10);
       },
       {Click(50, 50)},
       9,
       9},
      {"a disabled rectangle is not hit",
       [](InputAreaList& l) { Rect(l, 1, 0, 0, 10, 10).disabled = 1; },
       {Click(5, 5)},
       -1,
       -1},
      {"not choosable: hovered, never chosen by a click",
       [](InputAreaList& l) { Rect(l, 1, 0, 0, 10, 10).not_choosable = 1; },
       {Move(5, 5), Click(5, 5), Key(VK_RETURN)},
       -1,
       1},
      {"decide key chooses the current area", Row, {Move(25, 5), Key(VK_RETURN)}, 1, 1},
      {"an auto-repeated decide key does not", Row, {Move(25, 5), Key(VK_RETURN, true)}, -1, 1},
      {"key area without the held byte ignores repeats",
       [](InputAreaList& l) { InputAreaKeySet(*InputAreaCreate(l, 5), 'A'); },
       {Key('A', true)},
       -1,
       -1},
      {"key area with the held byte takes repeats",
       [](InputAreaList& l) { InputAreaKeyRepeatSet(*InputAreaCreate(l, 5), 'A', 1); },
       {Key('A', true)},
       5,
       5},
      {"key 0 never matches",
       [](InputAreaList& l) { InputAreaKeySet(*InputAreaCreate(l, 5), 0); },
       {Key(0)},
       -1,
       -1},
      {"a sequence is chosen by its last key whatever came before",
       [](InputAreaList& l) {
         // The leading X in the messages shows that only the newest keys are compared: X, A, B, C
         // still ends in A, B, C.
         InputAreaKeySequenceSet(*InputAreaCreate(l, 6), {'A', 'B', 'C'});
       },
       {Key('X'), Key('A'), Key('B'), Key('C')},
       6,
       6},
      {"a repeat does not enter the recent keys",
       [](InputAreaList& l) {
         // The second A carries the repeat bit and is not recorded, so the recent keys hold one A
         // and the two-key sequence stays incomplete.
         InputAreaKeySequenceSet(*InputAreaCreate(l, 6), {'A', 'A'});
       },
       {Key('A'), Key('A', true)},
       -1,
       -1},
      {"next key walks forward from the first", Row, {Key(VK_DOWN), Key(VK_DOWN)}, -1, 2},
      {"next key on the last area changes nothing",
       Row,
       {Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN)},
       -1,
       3},
      {"previous key on the first area changes nothing",
       Row,
       {Key(VK_DOWN), Key(VK_UP), Key(VK_UP)},
       -1,
       1},
      {"navigation skips disabled and not navigable areas",
       [](InputAreaList& l) {
         // With no current area the first Down starts at the front of the list; ids 1 and 2 are
         // both passed over for different reasons, and it lands on 3.
         Row(l);
         InputAreaFind(l, 1)->disabled = 1;
         InputAreaFind(l, 2)->not_key_navigable = 1;
       },
       {Key(VK_DOWN)},
       -1,
       3},
      {"KeyOverNext chooses when the next key lands on it",
       [](InputAreaList& l) {
         Row(l);
         // The first Down lands on 1 and the second on 2, where landing alone makes the choice
         // without a decide key.
         InputAreaFind(l, 2)->key_over_next = 1;
       },
       {Key(VK_DOWN), Key(VK_DOWN)},
       2,
       2},
      {"KeyOverPrev chooses only walking backwards",
       [](InputAreaList& l) {
         Row(l);
         InputAreaFind(l, 2)->key_over_prev = 1;
       },
       {Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_UP)},
       2,
       2},
      {"wheel up chooses kind 4",
       [](InputAreaList& l) {
         // Both wheel areas are present in all the wheel rows, so the sign of the delta alone
         // decides: 120 gives id 4, -120 gives id 5 and 0 gives neither.
         Button(l, 4, kButtonWheelUp);
         Button(l, 5, kButtonWheelDown);
       },
       {Wheel(120)},
       4,
       4},
      {"wheel down chooses kind 5",
       [](InputAreaList& l) {
         Button(l, 4, kButtonWheelUp);
         Button(l, 5, kButtonWheelDown);
       },
       {Wheel(-120)},
       5,
       5},
      {"a zero wheel delta chooses neither",
       [](InputAreaList& l) {
         Button(l, 4, kButtonWheelUp);
         Button(l, 5, kButtonWheelDown);
       },
       {Wheel(0)},
       -1,
       -1},
      {"a message area is chosen even when disabled",
       [](InputAreaList& l) {
         InputArea& area = *InputAreaCreate(l, 7);
         InputAreaMessageSet(area, MsgTextWindowHide);
         // Unlike a rectangle, an area that waits for a message number ignores disabled; only
         // not_choosable keeps it from being chosen, as the next row shows.
         area.disabled = 1;
       },
       {{MsgTextWindowHide, 0, 0}},
       7,
       7},
      {"a not choosable message area is not",
       [](InputAreaList& l) {
         InputArea& area = *InputAreaCreate(l, 7);
         InputAreaMessageSet(area, MsgTextWindowHide);
         area.not_choosable = 1;
       },
       {{MsgTextWindowHide, 0, 0}},
       -1,
       -1},
      {"the first choice stays: later messages are not heard",
       Row,
       {Click(25, 5), Click(45, 5)},
       1,
       1},
      {"message 2 wakes with nothing chosen",
       Row,
       {Move(25, 5), {kWaiterWakeMessage, 0, 0}},
       -1,
       -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new list for each row keeps areas, recent keys and an earlier choice from leaking into the
    // next one.
    InputAreaList list(GameWindowGet());
    c.build(list);
    for (const Msg& m : c.messages) {
      // The result is true for every message here, whether or not it hits an area, so it says
      // nothing about a choice; that is read from the list.
      EXPECT_TRUE(InputAreaListMessage(list, kNoWindow, m.message, m.wparam, m.lparam));
    }
    // A null pointer is mapped to -1, which cannot be confused with an area because the ids in the
    // table are all positive.
    EXPECT_EQ(list.chosen != nullptr ? list.chosen->id : -1, c.chosen);
    EXPECT_EQ(list.current != nullptr ? list.current->id : -1, c.current);
    // The list keeps the number of the message that made the choice. In the row with two clicks
    // the first one chooses, yet the comparison with the last holds because both are
    // WM_LBUTTONDOWN.
    if (list.chosen != nullptr) {
      EXPECT_EQ(list.message, c.messages.back().message);
    }
  }
}

// A wake-up is told apart from a choice by woken, since message keeps its initial 0. The last
// table row adds that a wake also clears a current area that was only hovered.
TEST_F(InputAreaMessageTest, WakeUpSetsWokenAndRecordsNothing) {
  InputAreaList list(GameWindowGet());
  Row(list);
  InputAreaListMessage(list, kNoWindow, kWaiterWakeMessage, 0, 0);
  EXPECT_EQ(list.woken, 1);
  EXPECT_EQ(list.message, 0u);
}

TEST_F(InputAreaMessageTest, AreasStandInIdOrderAndRemovalForgetsCurrentAndChosen) {
  InputAreaList list(GameWindowGet());
  // Ids are inserted as 2, 5, 2, 1 and must come out as 1, 2, 2, 5, with equal ids in the order
  // they were created.
  InputArea* a = &Rect(list, 2, 0, 0, 1, 1);
  InputArea* b = &Rect(list, 5, 0, 0, 1, 1);
  InputArea* c = &Rect(list, 2, 0, 0, 1, 1);  // after the first 2
  InputArea* d = &Rect(list, 1, 0, 0, 1, 1);  // before everything
  std::vector<InputArea*> order;
  for (InputArea* area = list.first; area != nullptr; area = area->next) order.push_back(area);
  EXPECT_EQ(order, (std::vector<InputArea*>{d, a, c, b}));
  EXPECT_EQ(list.last, b);
  // With duplicate ids the search returns the earliest one in the list.
  EXPECT_EQ(InputAreaFind(list, 2), a);

  // Both pointers are set by hand to the area about to be removed, so neither may be left pointing
  // at it afterwards.
  list.current = list.chosen = a;
  // Removes just the first area with id 2. The second one stays, becomes the result of the next
  // search and is linked back to d.
  EXPECT_TRUE(InputAreaRemove(list, 2));
  EXPECT_EQ(list.current, nullptr);
  EXPECT_EQ(list.chosen, nullptr);
  EXPECT_EQ(InputAreaFind(list, 2), c);
  EXPECT_EQ(c->previous, d);
  // Removing an id that is not in the list also returns true, so the result does not tell whether
  // an area was found.
  EXPECT_TRUE(InputAreaRemove(list, 99));
}

TEST_F(InputAreaMessageTest, KeyListSettersKeepTheFirstSixteenAndSkipZerosOnlyInKeyListSet) {
  // Nineteen values are given for twenty elements, so the last is 0. The first sixteen end at 17
  // and contain two zeros, which leaves 14 keys; 18 is the seventeenth and is dropped.
  const uint32_t codes[20] = {0, 13, 0, 32, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20};
  KeyList list;
  KeyListSet(list, codes, 20);
  // Sixteen codes were looked at; the two zeros among them are left out.
  EXPECT_EQ(list.count, 14);
  EXPECT_EQ(list.keys[0], 13u);
  EXPECT_EQ(list.keys[13], 17u);
  EXPECT_FALSE(KeyListContains(list, 18));
  // This setter replaces the earlier keys and stores its three arguments as they are, zero
  // included. The zero occupies a place but is never reported as contained, matching the table row
  // where key 0 chooses nothing.
  KeyListSet3(list, 1, 0, 3);
  EXPECT_EQ(list.count, 3);
  EXPECT_EQ(list.keys[1], 0u);
  EXPECT_FALSE(KeyListContains(list, 0));
}

}  // namespace
}  // namespace tarn
