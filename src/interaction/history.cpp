/*
 * Records shown text as pages in a ring and converts the pages to and from the bytes kept in
 * saves. HistoryEntryRecord copies the text sprites of the listed layers into the slot at the
 * ring's end, adds the pending voice and lets RingAdvance move the bounds. Equal start and end
 * mean an empty ring, and the slot at the end is always free. HistoryMarkTake must come before a
 * recording that HistoryEntryUndo is to take back.
 */
#include "interaction/history.h"

#include <algorithm>
#include <vector>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "script/script_context.h"

namespace tarn {

namespace {

// Line feeds count as text although they draw nothing, because the page layout needs them to find
// where lines start.
bool IsTextSprite(int32_t kind) {
  return kind == kSpriteRenderedText || kind == kSpriteOriginalGlyph ||
         kind == kSpriteGraphicGlyph || kind == kSpriteLineFeed;
}

// The records a sprite gives: glyphs when visible, line feeds always, whole strings never.
void SpriteRecord(const GraphicLayer& layer, const Sprite& sprite,
                  std::vector<HistoryCharRecord>& records) {
  HistoryCharRecord record;
  record.layer = layer.number;
  record.kind = sprite.kind;
  // Positions are kept relative to the layer's text area, so the page can be laid out elsewhere: a
  // sprite at x 120 in an area starting at 100 is stored as 20.
  record.x = sprite.x - layer.textArea.left;
  record.y = sprite.y - layer.textArea.top;
  if (sprite.kind == kSpriteLineFeed) {
    records.push_back(record);
    return;
  }
  if (sprite.visible == 0) return;
  if (sprite.kind == kSpriteRenderedText) {
    if (!sprite.text.empty()) return;
    record.character = sprite.character;
  }
  record.font = sprite.fontSlot;
  record.colour = sprite.colour;
  records.push_back(record);
}

// Writes the lowest byte first on any machine: 0x01020304 becomes 04 03 02 01.
void WordPut(std::vector<uint8_t>& out, uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(word >> shift));
}

// The caller must make sure that four bytes follow the given position; there is no check here.
uint32_t WordGet(const std::vector<uint8_t>& bytes, size_t at) {
  return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
         uint32_t(bytes[at + 3]) << 24;
}

// Start stays 0 until the first wrap, then keeps one slot ahead of end, dropping the oldest page.
// With a size of 4, the end and start pairs run 1/0, 2/0, 3/0, 0/1, 1/2, 2/3, 3/0 and 0/1 again.
// Start may thus be 0 in a full ring too, and the wrap sets it back to 1.
void RingAdvance(HistoryRing& ring) {
  ring.end += 1;
  if (ring.end == kHistoryRingSize) {
    ring.end = 0;
    ring.start = 1;
  }
  if (ring.start != 0) ring.start = (ring.end + 1) % kHistoryRingSize;
}

}  // namespace

void HistoryClear(ScriptContext& context) {
  for (HistoryEntry& entry : context.history.entries) entry = HistoryEntry{};
  context.history.start = 0;
  context.history.end = 0;
  context.pending_voice_text.clear();
  context.wait_passed = 0;
}

bool HistoryEntryRecord(ScriptContext& context, int32_t count, const int32_t* layer_numbers) {
  if (context.layer_manager == nullptr || layer_numbers == nullptr) return true;
  RecursiveLockGuard guard(RenderLockGet());
  std::vector<GraphicLayer*> layers;
  for (int32_t i = 0; i < count; ++i) {
    GraphicLayer* layer = GraphicLayerFind(*context.layer_manager, layer_numbers[i]);
    // Unknown layers are passed over, and the flag keeps text that is already in the history from
    // being recorded again.
    if (layer == nullptr || layer->historyRecorded != 0) continue;
    const bool has_text = std::any_of(
        layer->sprites.begin(), layer->sprites.begin() + layer->spriteCount,
        [](const std::unique_ptr<Sprite>& s) { return s != nullptr && IsTextSprite(s->kind); });
    if (has_text) layers.push_back(layer);
  }
  if (layers.empty()) return true;
  std::vector<HistoryCharRecord> records;
  for (GraphicLayer* layer : layers) {
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      const Sprite* sprite = layer->sprites[size_t(i)].get();
      if (sprite != nullptr && IsTextSprite(sprite->kind)) SpriteRecord(*layer, *sprite, records);
    }
    // Set even when the layer gave no record, for instance because its glyphs are all hidden.
    layer->historyRecorded = 1;
  }
  // Returning before the ring is touched leaves the pending voice waiting for the next page that
  // has text.
  if (records.empty()) return true;
  HistoryRing& ring = context.history;
  HistoryEntry& entry = ring.entries[size_t(ring.end)];
  entry.records = std::move(records);
  // The slot may still hold the voice of an old page that the ring has dropped.
  entry.voice_text.reset();
  if (!context.pending_voice_text.empty()) {
    entry.voice_text = std::move(context.pending_voice_text);
    // A moved-from string has no guaranteed content, so it is emptied explicitly.
    context.pending_voice_text.clear();
  }
  RingAdvance(ring);
  return true;
}

HistoryMark HistoryMarkTake(const ScriptContext& context) {
  RecursiveLockGuard guard(RenderLockGet());
  // The voice is copied because a recording moves it out of the context.
  return {context.history.start, context.history.end, context.pending_voice_text};
}

void HistoryEntryUndo(ScriptContext& context, const HistoryMark& mark) {
  RecursiveLockGuard guard(RenderLockGet());
  HistoryRing& ring = context.history;
  // Nothing recorded: the slot at the mark is the free one, and the pending voice is still there.
  if (ring.end == mark.end) return;
  ring.entries[size_t(mark.end)] = HistoryEntry{};
  ring.end = mark.end;
  // Recording filled the free slot and at most moved start past the oldest page, whose slot was
  // not overwritten; the old start brings that page back.
  ring.start = mark.start;
  context.pending_voice_text = mark.pending_voice_text;
}

// Each glyph takes 28 bytes: layer at 0, kind at 4, x at 8, y at 12, two character bytes at 16,
// two zero bytes, font at 20 and colour at 24. HistoryRingRestore reads the same offsets, so both
// must change together.
std::vector<HistoryEntryStored> HistoryRingEntriesGet(ScriptContext& context) {
  std::vector<HistoryEntryStored> stored;
  const HistoryRing& ring = context.history;
  for (int32_t i = ring.start; i != ring.end; i = (i + 1) % kHistoryRingSize) {
    const HistoryEntry& entry = ring.entries[size_t(i)];
    HistoryEntryStored& out = stored.emplace_back();
    out.voice_text = entry.voice_text;
    for (const HistoryCharRecord& record : entry.records) {
      for (uint32_t word : {uint32_t(record.layer), uint32_t(record.kind), uint32_t(record.x),
                            uint32_t(record.y)}) {
        WordPut(out.char_records, word);
      }
      out.char_records.push_back(uint8_t(record.character[0]));
      out.char_records.push_back(uint8_t(record.character[1]));
      out.char_records.push_back(0);
      out.char_records.push_back(0);
      WordPut(out.char_records, uint32_t(record.font));
      WordPut(out.char_records, record.colour);
    }
  }
  return stored;
}

void HistoryRingRestore(ScriptContext& context, std::vector<HistoryEntryStored> entries) {
  HistoryRing& ring = context.history;
  for (HistoryEntryStored& stored : entries) {
    HistoryEntry& entry = ring.entries[size_t(ring.end)];
    entry.records.clear();
    const std::vector<uint8_t>& bytes = stored.char_records;
    // An incomplete record at the end is ignored: 60 bytes give two records and leave 4 unread.
    for (size_t at = 0; at + kHistoryCharRecordSize <= bytes.size(); at += kHistoryCharRecordSize) {
      HistoryCharRecord record;
      record.layer = int32_t(WordGet(bytes, at));
      record.kind = int32_t(WordGet(bytes, at + 4));
      record.x = int32_t(WordGet(bytes, at + 8));
      record.y = int32_t(WordGet(bytes, at + 12));
      record.character = {char(bytes[at + 16]), char(bytes[at + 17])};
      record.font = int32_t(WordGet(bytes, at + 20));
      record.colour = WordGet(bytes, at + 24);
      entry.records.push_back(record);
    }
    entry.voice_text = std::move(stored.voice_text);
    // With more entries than the ring can hold, this drops the oldest, so the latest pages remain.
    RingAdvance(ring);
  }
}

int32_t HistoryPageCount(const ScriptContext& context) {
  const HistoryRing& ring = context.history;
  // Adding the size keeps the difference from going negative after a wrap: with a size of 4, start
  // 1 and end 0 give 3 pages.
  return (ring.end - ring.start + kHistoryRingSize) % kHistoryRingSize;
}

}  // namespace tarn
