/*
 * Restores one history entry from the input and builds its page twice at different offsets, then
 * clears it and compares the sprite total with the one taken before. The first ten bytes hold the
 * flags, margins and offset, and the rest become the entry's character records. Environment, fonts
 * and context are set up once and reused, so each input overwrites the settings it uses and
 * empties the history first. Layers are made anew each time and deleted before the manager goes
 * away.
 */
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_input.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface.h"
#include "graphics/text_font.h"
#include "interaction/history.h"
#include "interaction/history_viewer.h"
#include "interaction/input_area.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

// Any bytes as one recorded page, read as a save file holds it (28-byte records: any kind,
// layer number, x, y, lead byte without trail, font slot or glyph number, colour), with the
// viewer's settings in front: the page is built, clipped, laid out again at another offset and
// cleared, in a history window and back in the text windows. Clearing leaves no sprite of the
// page in any layer.
namespace {

using namespace tarn;

constexpr int32_t kHistoryLayer = 12;
constexpr int32_t kIconLayer = 13;
// With 28-byte records this caps the page at 5600 bytes.
constexpr size_t kRecordsMax = 200;

using fuzz::Input;

// A 16 x 16 picture of two patterns for the replay icon.
void IconPictureMake(Surface& picture) {
  SurfaceCreate(picture, 32, 16, 32);
  for (int32_t p = 0; p < 2; ++p) {
    picture.animation.patternStart.push_back(p);
    picture.animation.patternLength.push_back(1);
    // Each pattern has one record of its own: pattern 0 takes its pixels from x 0, pattern 1 from
    // x 16.
    picture.animation.records.push_back({p * 16, 0, 16, 16, 0x7FFFFFFF, 0, 0, 0});
  }
  picture.animation.recordCount = picture.animation.patternCount = 2;
}

// Sums over all layers, so a sprite left behind in a layer other than the displayed one also
// shows.
int32_t SpritesIn(GraphicLayerManager& manager) {
  int32_t count = 0;
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    count += layer->spriteCount;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScriptContext* context = [] {
    SystemEnvironmentInitialize(SystemEnvironmentGet(), nullptr);
    for (int32_t i = 0; i < kTextFontSlotCount; ++i) TextFontInit(*TextFontGet(i));
    return new ScriptContext();
  }();
  Input in{data, size};
  // Bit 0 chooses the history window over the text windows; bits 1 to 5 switch the settings below.
  // A flags value of 9, for example, means window mode with the voice icon set.
  const uint8_t flags = in.Take<uint8_t>();
  SystemEnvironment& environment = SystemEnvironmentGet();
  environment.history_voice_icon_position_type = in.Take<int8_t>();
  environment.history_rows_margin = in.Take<int16_t>();
  environment.history_line_margin = in.Take<int16_t>();
  environment.history_complete_pages_only = (flags & 2) != 0 ? 1 : 0;
  environment.default_text_window_group_count = (flags & 4) != 0 ? 2 : 0;
  environment.default_text_window_group[0] = kTextWindowLayer;
  environment.default_text_window_group[1] = kTextWindowLayer + 1;
  const int32_t y_offset = in.Take<int32_t>();
  context->history_voice_icon_set = (flags & 8) != 0 ? 1 : 0;
  context->history_voice_icon_layer = kIconLayer;
  context->history_voice_icon_normal = 0;
  context->history_voice_icon_hover = (flags & 16) != 0 ? 1 : -1;

  HistoryEntryStored stored;
  // The size is not rounded to whole records: 30 remaining bytes are passed as one record and two
  // bytes of a second.
  const size_t bytes = std::min(in.size, kRecordsMax * kHistoryCharRecordSize);
  stored.char_records.assign(in.data, in.data + bytes);
  if ((flags & 32) != 0) stored.voice_text = "v.wav";
  // The context survives between inputs; emptying it first makes entry 0 below the one restored
  // here.
  HistoryClear(*context);
  std::vector<HistoryEntryStored> entries;
  entries.push_back(std::move(stored));
  HistoryRingRestore(*context, std::move(entries));
  const HistoryEntry& entry = context->history.entries[0];

  GraphicLayerManager manager;
  RecursiveLockGuard guard(RenderLockGet());
  context->layer_manager = &manager;
  GraphicLayer* text = GraphicLayerCreate(manager, kTextWindowLayer);
  text->textArea = {10, 5, 586, 78};
  GraphicLayerCreate(manager, kTextWindowLayer + 1)->textArea = {-50, 400, 0, 480};
  GraphicLayer* history = GraphicLayerCreate(manager, kHistoryLayer);
  GraphicLayerMove(*history, 40, 40);
  history->textArea = {10, 10, 550, 390};
  IconPictureMake(GraphicLayerCreate(manager, kIconLayer)->image);
  // Taken after all layers exist and before the first build, as the baseline for the check after
  // clearing.
  const int32_t before = SpritesIn(manager);
  {
    // The inner scope ends the area list before the layers are deleted.
    InputAreaList list(GameWindowGet());
    const bool window_mode = (flags & 1) != 0;
    GraphicLayer& display = window_mode ? *history : *text;
    HistoryPage page;
    HistoryPageBuild(page, entry, y_offset, *context, display, kColourDefault, 0x00FF00, list,
                     10000, !window_mode, window_mode);
    if (window_mode) HistoryPageClip(page, display.textArea, display.x, display.y);
    // The page is not cleared in between, so sprites or areas that the first build left behind
    // would show up in the final check.
    HistoryPageBuild(page, entry, y_offset / 2, *context, display, kColourDefault, 0x00FF00, list,
                     10000, !window_mode, window_mode);
    if (window_mode) HistoryPageClip(page, display.textArea, display.x, display.y);
    HistoryPageClear(page, list);
    if (SpritesIn(manager) != before || list.first != nullptr) abort();
  }
  // Done while the render lock is still held: the guard was declared after the manager and is
  // released before the manager's destructor runs.
  GraphicLayersDeleteAll(manager);
  context->layer_manager = nullptr;
  return 0;
}
