/*
 * Runs short scripts in a text window and checks the pages they leave in the history ring.
 * Recording copies the layer's text sprites into the entry at the ring's end and hands it the
 * pending voice text. The last test takes the ring through its stored form and back.
 */
#include "interaction/history.h"

#include <gtest/gtest.h>

#include <string>

#include "script/script_context.h"
#include "support/text_window_kit.h"

namespace tarn {
namespace {

class HistoryTest : public testing::Test {
 protected:
  HistoryRing& ring() { return kit.context->history; }
  TextWindowKit kit;
};

TEST_F(HistoryTest, APageIsRecordedOnceWithItsGlyphsAndLineFeedsAndTheVoice) {
  kit.context->pending_voice_text = "a.wav\tb.wav";
  // HistoryRecord has already taken this page, so the PF() after it adds no second one. The four
  // records are "a", "b", the line feed and "c".
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"ab\") LF() StrOut(\"c\") HistoryRecord(10, 99) PF()"));
  ASSERT_EQ(HistoryPageCount(*kit.context), 1);
  const HistoryEntry& entry = ring().entries[0];
  ASSERT_EQ(entry.records.size(), 4u);
  EXPECT_EQ(entry.records[0].kind, 3);
  EXPECT_EQ(entry.records[0].character[0], 'a');
  EXPECT_EQ(entry.records[0].layer, 10);
  EXPECT_EQ(entry.records[0].x, 0);
  EXPECT_EQ(entry.records[0].y, 0);
  EXPECT_EQ(entry.records[2].kind, 7);
  EXPECT_GT(entry.records[3].y, 0);  // "c" on the next line
  EXPECT_EQ(entry.voice_text, "a.wav\tb.wav");
  EXPECT_TRUE(kit.context->pending_voice_text.empty());
}

TEST_F(HistoryTest, AWindowWithoutTextLeavesTheRingAndThePendingVoice) {
  kit.context->pending_voice_text = "v.wav";
  // Nothing is recorded, so the voice stays pending for the next page that has text.
  ASSERT_TRUE(kit.LoadAndRun("HistoryRecord(10) HistoryRecord(77)"));
  EXPECT_EQ(HistoryPageCount(*kit.context), 0);
  EXPECT_EQ(kit.context->pending_voice_text, "v.wav");
}

TEST_F(HistoryTest, TheRingKeeps999PagesDroppingTheOldest) {
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"x\")"));
  const int32_t layer = 10;
  for (int page = 0; page < 1004; ++page) {
    // The same text again, as a new page would show it.
    kit.text_layer->historyRecorded = 0;
    HistoryEntryRecord(*kit.context, 1, &layer);
  }
  EXPECT_EQ(HistoryPageCount(*kit.context), 999);
  // One slot stays unused, so a full ring can be told from an empty one. With 999 pages in 1000
  // slots, 1004 recordings leave the end at 4 and the start at 5.
  EXPECT_EQ(ring().start, (ring().end + 1) % kHistoryRingSize);
  HistoryClear(*kit.context);
  EXPECT_EQ(HistoryPageCount(*kit.context), 0);
  EXPECT_EQ(ring().start, 0);
  // Slot 5 held the oldest page, so clearing has to empty the entries and not just reset the
  // positions.
  EXPECT_TRUE(ring().entries[5].records.empty());
}

TEST_F(HistoryTest, TheRingGoesThroughSaveFilesWhole) {
  kit.context->pending_voice_text = "v.wav";
  ASSERT_TRUE(kit.LoadAndRun("StrOut(\"ab\") PF() StrOut(\"c\") PF()"));
  const std::vector<HistoryEntryStored> stored = HistoryRingEntriesGet(*kit.context);
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].char_records.size(), 2 * kHistoryCharRecordSize);
  // The character begins at byte 16 of a stored record.
  EXPECT_EQ(stored[0].char_records[16], 'a');
  // A copy, because clearing the ring empties the entry itself.
  const HistoryEntry before = ring().entries[0];
  HistoryClear(*kit.context);
  HistoryRingRestore(*kit.context, stored);
  ASSERT_EQ(HistoryPageCount(*kit.context), 2);
  ASSERT_EQ(ring().entries[0].records.size(), before.records.size());
  EXPECT_EQ(ring().entries[0].records[1].x, before.records[1].x);
  EXPECT_EQ(ring().entries[0].records[1].character, before.records[1].character);
  EXPECT_EQ(ring().entries[0].voice_text, "v.wav");
  // The first page used up the pending voice. Having none must come back as no value, not as an
  // empty text.
  EXPECT_FALSE(ring().entries[1].voice_text.has_value());
}

}  // namespace
}  // namespace tarn
