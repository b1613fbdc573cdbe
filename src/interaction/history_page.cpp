/*
 * Lays out one recorded history page as sprites, with a voice area and replay icons when the entry
 * has a voice. HistoryPageBuild creates the sprites on its first call and only moves them on later
 * ones, measuring the page each time; the icon and area placement depends on those measurements.
 * HistoryPageClip then works on the placed sprites and hides what reaches below the text area. The
 * page keeps plain pointers to sprites that the layers own, so HistoryPageClear must run while
 * those layers still exist.
 */
#include <algorithm>
#include <memory>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "interaction/history_viewer.h"
#include "interaction/input_area.h"
#include "script/script_context.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

// Placement 2 sits this much lower, and its area reaches as far.
constexpr int32_t kIconLowExtra = 23;

// Line feeds are left out: they steer the layout but get no sprite.
bool IsGlyph(int32_t kind) {
  return kind == kSpriteRenderedText || kind == kSpriteOriginalGlyph || kind == kSpriteGraphicGlyph;
}

std::unique_ptr<Sprite> GlyphMake(const HistoryCharRecord& record, uint32_t colour, int32_t x,
                                  int32_t y) {
  auto sprite = std::make_unique<Sprite>();
  if (record.kind == kSpriteRenderedText) {
    // Holds a one-byte or two-byte character; if the second byte is 0, the string simply ends
    // earlier.
    const char text[3] = {record.character[0], record.character[1], '\0'};
    TextSpriteCharSet(*sprite, text, x, y, record.font, colour, kColourDefault, kColourDefault,
                      kColourDefault);
  } else if (record.kind == kSpriteOriginalGlyph) {
    SpriteOriginalFontBind(*sprite, record.font, x, y, colour, kColourDefault, kColourDefault,
                           kColourDefault);
  } else {
    // Graphic glyphs are bound without a colour, so the page's colour does not reach them.
    SpriteGraphicFontBind(*sprite, record.font, x, y);
  }
  return sprite;
}

// The flag marks a rectangle that holds nothing yet. Without it the zero rectangle would join in
// and pull left and top to 0: a first glyph at 30, 40 sized 10 by 20 must give 30, 40, 40, 60.
void RectInclude(SurfaceRect& rect, bool& empty, int32_t x, int32_t y, int32_t w, int32_t h) {
  const int32_t right = Int32Saturate(int64_t{x} + w);
  const int32_t bottom = Int32Saturate(int64_t{y} + h);
  if (empty) {
    rect = {x, y, right, bottom};
    empty = false;
    return;
  }
  rect.left = std::min(rect.left, x);
  rect.top = std::min(rect.top, y);
  rect.right = std::max(rect.right, right);
  rect.bottom = std::max(rect.bottom, bottom);
}

// Adds in 64 bits and clamps at the end, so 2147483647 plus 1 stays 2147483647. Callers widen a
// value before negating it, since the lowest 32-bit number has no positive counterpart.
int32_t Sum(int64_t a, int64_t b, int64_t c = 0) {
  return Int32Saturate(a + b + c);
}

// The replay icon: a sprite of a pattern of the source layer's graphic, in the target layer.
Sprite* IconMake(ScriptContext& context, int32_t pattern, GraphicLayer& target) {
  if (pattern < 0 || context.layer_manager == nullptr) return nullptr;
  GraphicLayer* source = GraphicLayerFind(*context.layer_manager, context.history_voice_icon_layer);
  if (source == nullptr) return nullptr;
  auto sprite = std::make_unique<Sprite>();
  if (!SpriteGraphicBind(*sprite, &source->image, pattern, 0, 0, 0, 0)) return nullptr;
  // Taken before SpriteAdd, which moves the ownership to the layer; the local pointer cannot be
  // relied on afterwards.
  Sprite* kept = sprite.get();
  if (!SpriteAdd(target, sprite)) return nullptr;
  return kept;
}

void VoiceAreaMake(HistoryPage& page, ScriptContext& context, GraphicLayer& target,
                   InputAreaList& list, int32_t area_id) {
  InputArea* area = InputAreaCreate(list, area_id);
  // Without an area no icons are made either, and HistoryPageBuild skips the placement.
  // HistoryPageClear relies on this: it looks for icons only when there is an area.
  if (area == nullptr) return;
  page.voice_area = area;
  if (context.history_voice_icon_set == 0) return;
  page.icon_normal = IconMake(context, context.history_voice_icon_normal, target);
  page.icon_hover = IconMake(context, context.history_voice_icon_hover, target);
  // The area and the page point to the same two sprites, of which either may be null.
  area->normal_sprite = page.icon_normal;
  area->hover_sprite = page.icon_hover;
}

// The icons beside the page and the area over it, on screen.
void VoiceAreaPlace(HistoryPage& page, const GraphicLayer& target, int32_t y_offset,
                    bool window_mode) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  for (Sprite* icon : {page.icon_normal, page.icon_hover}) {
    if (icon == nullptr) continue;
    HistorySoundIconPlace(*icon, page, environment.history_voice_icon_position_type,
                          environment.history_voice_icon_x, environment.history_voice_icon_y,
                          environment.history_rows_margin);
    // HistorySoundIconPlace has just assigned a position relative to the page, so adding the text
    // area's origin and the scroll offset does not pile up over repeated calls.
    icon->x = Sum(icon->x, target.textArea.left);
    icon->y = Sum(icon->y, target.textArea.top, y_offset);
  }
  const Sprite* icon = page.icon_normal != nullptr ? page.icon_normal : page.icon_hover;
  // The area is widened to the left by the icon's width, or by nothing when neither icon could be
  // made.
  const int32_t w = icon != nullptr ? icon->width : 0;
  // Sprites are placed within their layer but the area on screen, so the layer's own position is
  // added only for the area.
  const int32_t x0 = Sum(int32_t(target.x), target.textArea.left);
  const int32_t y0 = Sum(int32_t(target.y), target.textArea.top);
  if (window_mode) {
    // The page's bottom includes the margin between pages, which must not react to the mouse. With
    // y0 50, offset 200, page bottom 110 and margin 10, the area ends at 350.
    int32_t bottom = Sum(y0, y_offset, int64_t{page.rect.bottom} - environment.history_rows_margin);
    if (environment.history_voice_icon_position_type == 2) bottom = Sum(bottom, kIconLowExtra);
    InputAreaRectSet(*page.voice_area, Sum(x0, page.rect.left, -int64_t{w}),
                     Sum(y0, y_offset, page.rect.top), Sum(x0, page.rect.right), bottom);
  } else {
    // Outside window mode the area covers the layer's whole text area, whatever the size of the
    // page.
    InputAreaRectSet(*page.voice_area, Sum(x0, -int64_t{w}), y0,
                     Sum(int32_t(target.x), target.textArea.right),
                     Sum(int32_t(target.y), target.textArea.bottom));
  }
}

}  // namespace

void HistoryPageBuild(HistoryPage& page, const HistoryEntry& entry, int32_t y_offset,
                      ScriptContext& context, GraphicLayer& display, uint32_t colour1,
                      uint32_t colour2, InputAreaList& list, int32_t area_id, bool visible,
                      bool window_mode) {
  if (entry.records.empty()) return;
  // A page built already keeps its sprites and area: they only move.
  const bool built = page.built != 0;
  page.built = 1;
  // Measured anew on each call, also for a page that is only moved, because the margins are read
  // from the environment each time.
  page.rect = {};
  page.first_line_right = 0;
  page.last_right = 0;
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // An entry with a voice is shown in the second colour.
  const uint32_t colour = entry.voice_text ? colour2 : colour1;
  GraphicLayer* target = &display;
  int32_t block_offset = 0;
  int32_t x_shift = 0;
  // In window mode the first line is moved to the left edge like the others; otherwise it keeps
  // its recorded x until a line feed comes.
  bool line_start = window_mode;
  bool empty = true;
  int32_t previous_layer = entry.records.front().layer;
  bool first_glyph = true;
  size_t glyph = 0;
  for (const HistoryCharRecord& record : entry.records) {
    if (record.kind == kSpriteLineFeed) {
      line_start = true;
      continue;
    }
    if (!IsGlyph(record.kind)) continue;
    if (first_glyph || record.layer != previous_layer) {
      if (window_mode) {
        if (!first_glyph) {
          // Text from another layer starts a new block under what is laid out so far: a page
          // bottom of 60 and a line margin of 4 move its glyphs down by 64.
          block_offset = Sum(page.rect.bottom, environment.history_line_margin);
          line_start = true;
        }
      } else if (context.layer_manager != nullptr &&
                 environment.default_text_window_group_count > 0) {
        // Outside window mode glyphs return to the layer they were recorded from. If it no longer
        // exists, the target stays as it was.
        if (GraphicLayer* own = GraphicLayerFind(*context.layer_manager, record.layer)) {
          target = own;
        }
      }
      previous_layer = record.layer;
      first_glyph = false;
    }
    if (line_start) {
      // The first glyph of a line sets the shift for the whole line: recorded x 24 and 48 become 0
      // and 24.
      x_shift = record.x;
      line_start = false;
    }
    // Recorded positions come from save files: sums saturate rather than wrap.
    const int32_t page_x = Sum(record.x, -int64_t{x_shift});
    const int32_t page_y = Sum(record.y, block_offset);
    const int32_t x = Sum(target->textArea.left, page_x);
    const int32_t y = Sum(target->textArea.top, page_y, y_offset);
    Sprite* sprite = nullptr;
    if (built) {
      // The index counts glyph records in the same order as at creation, including those without a
      // sprite, so each sprite meets its own record again.
      sprite = glyph < page.sprites.size() ? page.sprites[glyph] : nullptr;
      ++glyph;
      if (sprite == nullptr) continue;
      sprite->x = x;
      sprite->y = y;
    } else {
      // The default colour means that the glyph keeps the colour it was recorded with.
      const uint32_t shown_colour = colour == kColourDefault ? record.colour : colour;
      std::unique_ptr<Sprite> made = GlyphMake(record, shown_colour, x, y);
      made->visible = visible ? 1 : 0;
      sprite = made.get();
      // One slot per glyph, empty when the layer is full, so a page laid out again finds its own.
      if (!SpriteAdd(*target, made)) sprite = nullptr;
      page.sprites.push_back(sprite);
      if (sprite == nullptr) continue;
    }
    // Measured in page coordinates, without the scroll offset, so the page's size does not depend
    // on where it is shown.
    RectInclude(page.rect, empty, page_x, page_y, sprite->width, sprite->height);
    const int32_t right = Sum(page_x, sprite->width);
    // Only glyphs recorded at y 0 in the first block count as the first line; placement 6 puts the
    // icon at its end.
    if (record.y == 0 && block_offset == 0) {
      page.first_line_right = std::max(page.first_line_right, right);
    }
    page.last_right = right;
  }
  // Added once after all glyphs, so that the next page keeps its distance. The icon and area code
  // subtracts it again to find the text's real bottom.
  page.rect.bottom = Sum(page.rect.bottom, environment.history_rows_margin);
  if (!entry.voice_text) return;
  // Made on the first build only, but placed on each call, so the area and icons follow the page
  // when it scrolls.
  if (!built) VoiceAreaMake(page, context, *target, list, area_id);
  if (page.voice_area != nullptr) VoiceAreaPlace(page, *target, y_offset, window_mode);
}

void HistoryPageClip(HistoryPage& page, const SurfaceRect& text_area, double layer_x,
                     double layer_y) {
  (void)layer_x;
  bool hidden_any = false;
  for (Sprite* sprite : page.sprites) {
    if (sprite == nullptr || !IsGlyph(sprite->kind)) continue;
    // A glyph that sticks out even partly is hidden: y 90 and height 20 reach 110, beyond a bottom
    // of 100. The sum is done in 64 bits because y may be saturated.
    const bool below = int64_t{sprite->y} + sprite->height > text_area.bottom;
    sprite->visible = below ? 0 : 1;
    hidden_any |= below;
  }
  // With this setting, one glyph that does not fit hides the whole page.
  if (hidden_any && SystemEnvironmentGet().history_complete_pages_only == 1) {
    for (Sprite* sprite : page.sprites) {
      if (sprite != nullptr) sprite->visible = 0;
    }
  }
  if (page.voice_area == nullptr) return;
  const Sprite* icon = page.icon_hover != nullptr ? page.icon_hover : page.icon_normal;
  if (icon != nullptr) {
    // The area is switched off when its icon does not fit completely. Without an icon the flag is
    // left as it is.
    page.voice_area->disabled = int64_t{icon->y} + icon->height > text_area.bottom ? 1 : 0;
  }
  // This can only shorten the area, so a cut lasts until VoiceAreaPlace sets the rectangle again
  // on the next build.
  page.voice_area->bottom =
      std::min(page.voice_area->bottom, Sum(int32_t(layer_y), text_area.bottom));
}

void HistoryPageClear(HistoryPage& page, InputAreaList& list) {
  // A page that was never built, or is cleared already, has nothing to give back, so a repeated
  // call does nothing.
  if (page.built == 0) return;
  page.built = 0;
  for (Sprite* sprite : page.sprites) {
    if (sprite == nullptr || sprite->layer == nullptr) continue;
    // The detached sprite is destroyed at the end of this pass, which is why the list of pointers
    // is emptied after the loop.
    std::unique_ptr<Sprite> detached = SpriteDetach(*sprite->layer, sprite);
  }
  page.sprites.clear();
  if (page.voice_area != nullptr) {
    // The icons go before the area that points to them.
    for (Sprite* icon : {page.icon_normal, page.icon_hover}) {
      if (icon != nullptr && icon->layer != nullptr) SpriteRemove(*icon->layer, icon);
    }
    InputAreaRemove(list, page.voice_area->id);
  }
  page.voice_area = nullptr;
  page.icon_normal = nullptr;
  page.icon_hover = nullptr;
}

// Works out a position relative to the page from its measured rectangle and line ends, so the page
// must have been laid out first. It assigns the position rather than adding to it.
void HistorySoundIconPlace(Sprite& icon, const HistoryPage& page, int32_t type, int32_t offset_x,
                           int32_t offset_y, int32_t rows_margin) {
  const int32_t w = icon.width, h = icon.height;
  const SurfaceRect& r = page.rect;
  // With top 0, bottom 110, margin 10 and an icon 20 high, middle is 40 and low is 80; placement 2
  // then gives 103.
  const int32_t middle = Sum((int64_t{r.bottom} - rows_margin - r.top) / 2, -int64_t{h / 2});
  const int32_t low = Sum(r.bottom, -int64_t{h}, -int64_t{rows_margin});
  int32_t x = 0, y = 0;
  // Types 1 and 2 keep the page's left edge, 3 to 5 its right edge, 6 and 7 follow the end of the
  // first line or last glyph, and 8 to 10 stand left of the page by the icon's width. Other values
  // give the top left corner.
  switch (type) {
    case 1:
      y = middle;
      break;
    case 2:
      y = Sum(low, kIconLowExtra);
      break;
    case 3:
      x = r.right;
      break;
    case 4:
      x = r.right;
      y = middle;
      break;
    case 5:
      x = r.right;
      y = low;
      break;
    case 6:
      x = page.first_line_right;
      break;
    case 7:
      x = page.last_right;
      y = low;
      break;
    case 8:
      x = Sum(0, -int64_t{w});
      break;
    case 9:
      x = Sum(0, -int64_t{w});
      y = middle;
      break;
    case 10:
      x = Sum(0, -int64_t{w});
      y = low;
      break;
    default:
      break;
  }
  // The configured offsets apply to every type, the default included.
  icon.x = Sum(x, offset_x);
  icon.y = Sum(y, offset_y);
}

}  // namespace tarn
