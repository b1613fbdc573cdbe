#pragma once

// The pages of one history viewer run.

#include <cstdint>
#include <vector>

#include "graphics/surface.h"
#include "script/history_ring.h"

namespace tarn {

class GraphicLayer;
class Sprite;
class InputAreaList;
struct InputArea;
struct ScriptContext;

struct HistoryPage {
  uint8_t built = 0;
  // In the layers they were added to.
  std::vector<Sprite*> sprites;
  // Relative to the page's origin; the bottom is the page height.
  SurfaceRect rect;
  int32_t first_line_right = 0;
  int32_t last_right = 0;
  InputArea* voice_area = nullptr;
  Sprite* icon_normal = nullptr;
  Sprite* icon_hover = nullptr;
};

// Lays the entry's glyphs out at the page offset: into the display layer with a history window,
// else back into the layers they came from; a page with a voice gets its area and icon.
void HistoryPageBuild(HistoryPage& page, const HistoryEntry& entry, int32_t y_offset,
                      ScriptContext& context, GraphicLayer& display, uint32_t colour1,
                      uint32_t colour2, InputAreaList& list, int32_t area_id, bool visible,
                      bool window_mode);
// History window only: glyphs below the text area's bottom are hidden.
void HistoryPageClip(HistoryPage& page, const SurfaceRect& text_area, double layer_x,
                     double layer_y);
void HistoryPageClear(HistoryPage& page, InputAreaList& list);
// The icon's place beside the page for a placement type.
void HistorySoundIconPlace(Sprite& icon, const HistoryPage& page, int32_t type, int32_t offset_x,
                           int32_t offset_y, int32_t rows_margin);

}  // namespace tarn
