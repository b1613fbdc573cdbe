/*
 * Places characters and font glyphs as sprites at a layer's text cursor and works out where the
 * next one goes. The character and glyph puts all end in CursorAdvance, which stores the cursor as
 * the previous one before it may wrap; a cursorX that differs from prevCursorX then means that the
 * last character ended its line. TextLF and TextLineHeadHang both decide by that difference, so
 * code that moves the cursor must keep the pair in step. A text area of four zeros means no
 * limits: nothing wraps and the page does not fill.
 */
#include "graphics/text_layout.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "graphics/render_lock.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "platform/cp932.h"

namespace tarn {

namespace {

bool TextAreaNone(const SurfaceRect& area) {
  return area.left == 0 && area.top == 0 && area.right == 0 && area.bottom == 0;
}

bool TextSpriteKind(int32_t kind) {
  return kind == kSpriteRenderedText || kind == kSpriteOriginalGlyph ||
         kind == kSpriteGraphicGlyph || kind == kSpriteLineFeed;
}

// The layer keeps the sprite, or a full layer refuses it (after its box) and it is freed here.
Sprite* Place(GraphicLayer& layer, std::unique_ptr<Sprite> sprite) {
  Sprite* placed = sprite.get();
  if (!SpriteAdd(layer, sprite)) return nullptr;
  return placed;
}

// Cell widths and line heights come from scripts: sums saturate instead of wrapping.
int32_t Sum(int32_t a, int32_t b) {
  return int32_t(std::clamp<int64_t>(int64_t(a) + b, INT32_MIN, INT32_MAX));
}

// The page is full when a line of that advance from the cursor would reach the bottom.
bool PageFullAt(const GraphicLayer& layer, int32_t lineAdvance) {
  // The sum is taken in 64 bits, so a saturated cursor cannot wrap round. Reaching the bottom
  // already counts: with a bottom of 100, a cursor at 80 and a line of 20 fill the page, while a
  // line of 19 still fits.
  return !TextAreaNone(layer.textArea) &&
         int64_t(layer.cursorY) + lineAdvance >= layer.textArea.bottom;
}

// The cursor after a character: it moved by `advance`; the line ends when the next character
// of that advance would reach the right edge, and the page when the next line would reach the
// bottom.
void CursorAdvance(GraphicLayer& layer, int32_t advance, int32_t nextWidth, int32_t lineAdvance) {
  layer.cursorX = Sum(layer.cursorX, advance);
  // Stored before the wrap below, so the pair keeps the end of this line even when the cursor goes
  // on to the next one. With left 10, right 100, a cursor moved to 90 and a next width of 20, 110
  // passes the edge: the cursor becomes 10 and prevCursorX stays 90.
  layer.prevCursorX = layer.cursorX;
  layer.prevCursorY = layer.cursorY;
  if (TextAreaNone(layer.textArea)) return;
  if (int64_t(layer.cursorX) + nextWidth < layer.textArea.right) return;
  layer.cursorX = layer.textArea.left;
  layer.cursorY = Sum(layer.cursorY, lineAdvance);
  if (PageFullAt(layer, lineAdvance)) layer.pageFull = 1;
}

bool GlyphPut(GraphicLayer& layer, std::unique_ptr<Sprite> sprite) {
  RecursiveLockGuard guard(RenderLockGet());
  // A glyph the font graphic lacks is not bound, yet it keeps its place for the history.
  sprite->x = layer.cursorX;
  sprite->y = layer.cursorY;
  const TextFont& font = TextFontOrFirst(layer.fontSlot);
  // Both sizes are read before Place moves the sprite away. A glyph wider than the cell pushes the
  // cursor by its own width; a narrower one still takes a full cell.
  const int32_t advance = std::max(sprite->width, font.cellWidth);
  const int32_t lineAdvance = std::max(sprite->height, font.lineHeight);
  Place(layer, std::move(sprite));
  CursorAdvance(layer, advance, advance, lineAdvance);
  return true;
}

// The character at `text` is one of the list's characters.
bool InList(const char* text, std::string_view list) {
  const size_t length = Cp932CharLength(text);
  if (length == 0) return false;
  // Goes from character to character, so the second byte of one and the first byte of the next are
  // not compared as a pair.
  for (size_t pos = 0; pos < list.size();) {
    const size_t step = Cp932CharLength(list, pos);
    if (step == length && std::memcmp(list.data() + pos, text, length) == 0) return true;
    pos += step;
  }
  return false;
}

}  // namespace

bool TextCharPut(GraphicLayer& layer, const char* text, int32_t slot, uint32_t colour,
                 int32_t textMode, uint32_t shadowColour, uint32_t outlineColour) {
  RecursiveLockGuard guard(RenderLockGet());
  const TextFont& font = TextFontOrFirst(slot);
  const int32_t cw = font.cellWidth;
  const int32_t lh = font.lineHeight;
  auto sprite = std::make_unique<Sprite>();
  TextSpriteCharSet(*sprite, text, layer.cursorX, layer.cursorY, slot, colour, textMode,
                    shadowColour, outlineColour);
  sprite->visible = 1;
  const bool doubleByte = sprite->character[1] != '\0';
  // In a cell of 24 a double-byte character advances 24 and a single-byte one 12; a proportional
  // font advances by the rendered width.
  const int32_t advance = cw < 1 ? sprite->width : (doubleByte ? cw : cw / 2);
  Place(layer, std::move(sprite));
  // The next character is taken to be full-width, whatever this one was. A cell width of 0 asks
  // for no room, so such a line ends only when the cursor itself reaches the edge.
  CursorAdvance(layer, advance, cw, lh);
  return true;
}

bool TextCharPutDefault(GraphicLayer& layer, const char* text) {
  return TextCharPut(layer, text, layer.fontSlot, layer.textColour, layer.textMode,
                     layer.shadowColour, layer.outlineColour);
}

bool TextCharPutFont(GraphicLayer& layer, const char* text, int32_t slot) {
  return TextCharPut(layer, text, slot, layer.textColour, layer.textMode, layer.shadowColour,
                     layer.outlineColour);
}

bool TextGraphicFontPut(GraphicLayer& layer, int32_t glyph) {
  auto sprite = std::make_unique<Sprite>();
  SpriteGraphicFontBind(*sprite, glyph, layer.cursorX, layer.cursorY);
  return GlyphPut(layer, std::move(sprite));
}

bool TextOriginalFontPut(GraphicLayer& layer, int32_t glyph, uint32_t colour, int32_t textMode,
                         uint32_t shadowColour, uint32_t outlineColour) {
  auto sprite = std::make_unique<Sprite>();
  SpriteOriginalFontBind(*sprite, glyph, layer.cursorX, layer.cursorY, colour, textMode,
                         shadowColour, outlineColour);
  return GlyphPut(layer, std::move(sprite));
}

bool TextOriginalFontPutDefault(GraphicLayer& layer, int32_t glyph) {
  return TextOriginalFontPut(layer, glyph, layer.textColour, layer.textMode, layer.shadowColour,
                             layer.outlineColour);
}

void TextCursorRestored(GraphicLayer& layer) {
  layer.prevCursorX = layer.cursorX;
  layer.prevCursorY = layer.cursorY;
  layer.pageFull = PageFullAt(layer, TextFontOrFirst(layer.fontSlot).lineHeight) ? 1 : 0;
}

bool TextLF(GraphicLayer& layer) {
  const int32_t lh = TextFontOrFirst(layer.fontSlot).lineHeight;
  // False right after a wrap, where the new line has already begun. The assignments after the
  // branch then make the pair equal, so a second line feed does move down and leaves a blank line.
  if (layer.cursorX == layer.prevCursorX) {
    layer.cursorY = Sum(layer.cursorY, lh);
    layer.cursorX = layer.textArea.left;
    if (PageFullAt(layer, lh)) layer.pageFull = 1;
    // Put after the move, so the marker stands at the start of the new line.
    TextLFMarkerPut(layer);
  }
  layer.prevCursorX = layer.cursorX;
  layer.prevCursorY = layer.cursorY;
  return true;
}

bool TextLFMarkerPut(GraphicLayer& layer) {
  auto sprite = std::make_unique<Sprite>();
  sprite->kind = kSpriteLineFeed;
  sprite->x = layer.cursorX;
  sprite->y = layer.cursorY;
  Place(layer, std::move(sprite));
  return true;
}

Sprite* TextStringSpriteCreate(GraphicLayer& layer, const char* text, int32_t slot, uint32_t colour,
                               int32_t x, int32_t y, int32_t textMode, uint32_t shadowColour,
                               uint32_t outlineColour) {
  RecursiveLockGuard guard(RenderLockGet());
  if (textMode < 0) textMode = layer.textMode;
  if (shadowColour == kColourDefault) shadowColour = layer.shadowColour;
  if (outlineColour == kColourDefault) outlineColour = layer.outlineColour;
  auto sprite = std::make_unique<Sprite>();
  TextSpriteStringSet(*sprite, text, x, y, slot, colour, textMode, shadowColour, outlineColour);
  sprite->layer = &layer;
  SpriteInvalidate(*sprite);
  return Place(layer, std::move(sprite));
}

bool TextSpritesClear(GraphicLayer& layer) {
  TextCursorHome(layer);
  layer.pageFull = 0;
  {
    RecursiveLockGuard guard(RenderLockGet());
    for (int32_t i = 0; i < layer.spriteCount; ++i) {
      std::unique_ptr<Sprite>& sprite = layer.sprites[size_t(i)];
      if (sprite != nullptr && TextSpriteKind(sprite->kind)) SpriteFree(sprite);
    }
  }
  layer.historyRecorded = 0;
  return true;
}

bool TextSpritesRedrawAll(GraphicLayerManager& manager) {
  for (GraphicLayer* layer = manager.first; layer != nullptr; layer = layer->next) {
    for (int32_t i = 0; i < layer->spriteCount; ++i) {
      if (Sprite* sprite = layer->sprites[size_t(i)].get()) TextSpriteRedraw(*sprite);
    }
  }
  return true;
}

bool TextLineHeadHang(GraphicLayer& layer, const char* text, std::string_view lineHeadCharacters) {
  if (layer.cursorX == layer.prevCursorX) return false;
  if (Cp932CharLength(text) != 2 || !InList(text, lineHeadCharacters)) return false;
  // The full-width spaces after it are dropped when it hangs, so the character after them
  // decides: "、　　a" hangs even though "　" may not begin a line either.
  const char* next = text + 2;
  next += TextHangDroppedLength(next);
  // At the end of the text InList answers false, so a last character still hangs.
  if (InList(next, lineHeadCharacters)) return false;
  // The cursor goes back to just past the last character. With a cell of 20 and a right edge of
  // 100 that is 80: the hanging character fills 80 to 100, and its own advance wraps the line
  // again and sets pageFull again if needed.
  layer.cursorX = layer.prevCursorX;
  layer.cursorY = layer.prevCursorY;
  layer.pageFull = 0;
  return true;
}

size_t TextHangDroppedLength(const char* rest) {
  size_t length = 0;
  // Two full-width spaces before a letter give 4; the NUL ends the search at the latest.
  while (std::string_view(rest + length).starts_with(kHangDroppedCharacter)) {
    length += kHangDroppedCharacter.size();
  }
  return length;
}

}  // namespace tarn
