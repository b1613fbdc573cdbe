#pragma once

// Message text laid out into a text window one character at a time: each character becomes a
// sprite at the layer's text cursor, and the cursor moves on, wrapping at the right edge of the
// text area and noting when the page is full. Texts are NUL-terminated CP932.

#include <cstdint>
#include <string_view>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/sprite.h"

namespace tarn {

// The one character that a hanging character drops after it: "　".
inline constexpr std::string_view kHangDroppedCharacter = "\x81\x40";

bool TextCharPut(GraphicLayer& layer, const char* text, int32_t slot, uint32_t colour,
                 int32_t textMode, uint32_t shadowColour, uint32_t outlineColour);
// In the layer's font slot and text style.
bool TextCharPutDefault(GraphicLayer& layer, const char* text);
// In the given slot and the layer's text style.
bool TextCharPutFont(GraphicLayer& layer, const char* text, int32_t slot);

bool TextGraphicFontPut(GraphicLayer& layer, int32_t glyph);
bool TextOriginalFontPut(GraphicLayer& layer, int32_t glyph, uint32_t colour, int32_t textMode,
                         uint32_t shadowColour, uint32_t outlineColour);
bool TextOriginalFontPutDefault(GraphicLayer& layer, int32_t glyph);

// A cursor put back from a save, which keeps neither the previous cursor nor the page-full
// flag: the page is full when another line from the cursor would not fit (a page that stood
// full waits for its click again), and the last character counts as not wrapping.
void TextCursorRestored(GraphicLayer& layer);
// A line feed; right after a character that wrapped the line it does nothing.
bool TextLF(GraphicLayer& layer);
// The invisible marker that tells the history where a line broke.
bool TextLFMarkerPut(GraphicLayer& layer);

// A rendered string at (x, y), invisible until the caller shows it; the cursor stays. A negative
// mode and a shadow or outline colour of 0xFFFFFFFF take the layer's. Null when the layer is
// full (the sprite error box was shown).
Sprite* TextStringSpriteCreate(GraphicLayer& layer, const char* text, int32_t slot, uint32_t colour,
                               int32_t x, int32_t y, int32_t textMode, uint32_t shadowColour,
                               uint32_t outlineColour);

// Frees the text sprites (rendered text, font glyphs, line-feed markers), leaving their slots
// empty, and puts the cursor home.
bool TextSpritesClear(GraphicLayer& layer);

// Renders every rendered-text sprite of every layer again (after a font change). The caller
// holds the render lock when other threads may run.
bool TextSpritesRedrawAll(GraphicLayerManager& manager);

// The line-start rule. When the last character wrapped the line and the text begins with a
// character of the list (double-byte characters) that is not followed by another of them (the
// full-width spaces that it drops are passed over), the cursor goes back to the end of the previous
// line and the page is no longer full: true, the character hangs there.
bool TextLineHeadHang(GraphicLayer& layer, const char* text, std::string_view lineHeadCharacters);
// After a hanging character: the bytes of the full-width spaces that follow, which are dropped.
size_t TextHangDroppedLength(const char* rest);

}  // namespace tarn
