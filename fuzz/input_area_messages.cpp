/*
 * Builds a list of up to 23 input areas from the input, then feeds it messages until the bytes run
 * out. After each message the list's current and chosen pointers must be null or found by walking
 * the list. Areas are sometimes removed between messages, so the next message meets a changed
 * list.
 */
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "interaction/input_area.h"
#include "shell/game_window.h"
#include "shell/window_messages.h"

namespace {

// Reads the input as little words; past its end every read is 0.
struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  // Lowest byte first: with only 05 and 01 left it gives 0x0105.
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(at < size ? data[at++] : 0) << (8 * i);
    return v;
  }
  uint8_t U8() { return at < size ? data[at++] : 0; }
  bool More() const { return at < size; }
};

// Compares addresses only, so the area asked about need not still exist.
bool InList(const tarn::InputAreaList& list, const tarn::InputArea* area) {
  for (const tarn::InputArea* a = list.first; a != nullptr; a = a->next) {
    if (a == area) return true;
  }
  return false;
}

}  // namespace

// Fuzzed areas of every type, extreme rectangles and flags, then fuzzed messages: the current
// and chosen areas are always areas of the list.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  tarn::InputAreaList list(tarn::GameWindowGet());
  const int areas = in.U8() % 24;
  for (int i = 0; i < areas; ++i) {
    // Numbers run from -1 to 6, so many areas share one. Removal below draws from the same range
    // and can therefore hit them.
    tarn::InputArea& area = *tarn::InputAreaCreate(list, int32_t(in.U8() % 8) - 1);
    switch (in.U8() % 6) {
      case 0:
        tarn::InputAreaRectSet(area, int32_t(in.U32()), int32_t(in.U32()), int32_t(in.U32()),
                               int32_t(in.U32()));
        break;
      case 1:
        tarn::InputAreaButtonSet(area, in.U8() % 7);
        break;
      case 2:
        tarn::InputAreaKeyRepeatSet(area, in.U8(), in.U8() & 1);
        break;
      case 3: {
        std::array<uint32_t, tarn::kKeySequenceLength> keys{};
        // About a quarter of the entries are zero and use one byte; the others use a second byte
        // as the key, which may itself be zero.
        for (uint32_t& key : keys) key = in.U8() % 4 == 0 ? 0 : in.U8();
        tarn::InputAreaKeySequenceSet(area, keys);
        break;
      }
      case 4:
        tarn::InputAreaMessageSet(area, in.U32() % 4 == 0 ? tarn::MsgTextWindowHide : in.U32());
        break;
      default:
        area.type = tarn::kInputAreaIndicator;
        break;
    }
    // Set after the type's own setter, so these bits replace whatever state it left in the same
    // fields.
    const uint8_t flags = in.U8();
    area.disabled = flags & 1;
    area.not_key_navigable = (flags >> 1) & 1;
    area.not_choosable = (flags >> 2) & 1;
    area.mouse_over = (flags >> 3) & 1;
    area.key_over_prev = (flags >> 4) & 1;
    area.key_over_next = (flags >> 5) & 1;
    area.held = (flags >> 6) & 1;
    area.indicator_neutral = (flags >> 7) & 1;
  }
  list.deselect_on_leave = in.U8() & 1;
  while (in.More()) {
    static constexpr uint32_t kMessages[] = {0x200, 0x201, 0x204, 0x207, 0x20A, 0x100, 2};
    // One first byte in eight leads to an arbitrary 32-bit message; the rest pick from the table
    // with a second byte.
    const uint32_t message = in.U8() % 8 == 7 ? in.U32() : kMessages[in.U8() % 7];
    const uint32_t wparam = in.U32();
    const uint32_t lparam = in.U32();
    // Going through int32_t extends the sign: 0xFFFFFFFF arrives as -1, not as 4294967295.
    tarn::InputAreaListMessage(list, tarn::kNoWindow, message, wparam, intptr_t(int32_t(lparam)));
    if (list.current != nullptr && !InList(list, list.current)) abort();
    if (list.chosen != nullptr && !InList(list, list.chosen)) abort();
    // Past the end the byte reads as 0, which also enters here and removes number -1. Pointers are
    // not checked again until another message has been handled.
    if (in.U8() % 16 == 0) {
      tarn::InputAreaRemove(list, int32_t(in.U8() % 8) - 1);
      list.settled = false;
    }
  }
  return 0;
}
