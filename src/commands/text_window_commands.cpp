/*
 * Sets up where and how message text appears: the text window layer, its area and cursor, fonts,
 * colours, and the icon and graphics of the key wait. It also reads a layer's text back and
 * converts colour numbers. A handler checks its arguments, usually ignoring a call that does not
 * fit, and writes the values into a graphic layer, the script context or the system environment.
 * Layer settings affect one layer, while those in the environment are shared by the whole program.
 */
#include "commands/text_window_commands.h"

#include <algorithm>
#include <string>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/surface_load.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "platform/cp932.h"
#include "platform/window_system.h"
#include "script/script_context.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

// Above every rgb value, and -1 when kept in a signed setting.
constexpr uint32_t kColourNone = 0xFFFFFFFF;
constexpr uint32_t kColourMax = 0xFFFFFF;
// The top byte marks a text colour as a reference to a global flag, whose number is in the lower
// bits: flag 5 is kept as 0xFF000005. Plain colours end at 0xFFFFFF, so the two kinds cannot be
// confused.
constexpr uint32_t kGlobalFlagColourTag = 0xFF000000;

// A missing argument reads as 0.
int32_t IntegerAt(ScriptArguments arguments, size_t index) {
  return index < arguments.size() ? arguments[index].IntegerGet() : 0;
}

bool FontSlotValid(int32_t slot) {
  return slot >= 0 && slot < kTextFontSlotCount;
}

// An rgb above 0xFFFFFF (so also any negative one) is the default colour.
uint32_t ColourOrNone(int32_t rgb) {
  // The cast lifts negative numbers above the limit: -1 becomes 0xFFFFFFFF, while 0xFF8000 passes
  // unchanged.
  return uint32_t(rgb) > kColourMax ? kColourNone : uint32_t(rgb);
}

// (rgb) for the layer numbered as the current text window, (w, rgb) for layer w.
GraphicLayer* ColourTarget(ScriptContext& context, ScriptArguments arguments, int32_t& value) {
  if (arguments.size() == 1) {
    value = arguments[0].IntegerGet();
    return ContextLayerFind(context, context.text_window_layer_number);
  }
  if (arguments.size() == 2) {
    value = arguments[1].IntegerGet();
    return ContextLayerFind(context, arguments[0].IntegerGet());
  }
  // With any other number of arguments the value stays as the caller set it, so callers look at
  // the layer before they use it.
  return nullptr;
}

// Leaves the cursor where it was. CommandHistoryWindowSet stops at that; the other callers go on
// to CursorToAreaTopLeft.
void TextAreaSet(GraphicLayer& layer, ScriptArguments arguments, size_t first) {
  layer.textArea = {IntegerAt(arguments, first), IntegerAt(arguments, first + 1),
                    IntegerAt(arguments, first + 2), IntegerAt(arguments, first + 3)};
}

// The previous position moves along with the cursor, so neither still points into the old area.
void CursorToAreaTopLeft(GraphicLayer& layer) {
  layer.cursorX = layer.prevCursorX = layer.textArea.left;
  layer.cursorY = layer.prevCursorY = layer.textArea.top;
}

// Replaces the list: the count tells how many entries hold, and older numbers beyond it stay in
// the array unused. No arguments give an empty list, and arguments beyond the array's size are
// dropped.
void LayerListSet(ScriptArguments arguments, std::array<int32_t, kKeyWaitGraphicLayerCount>& list,
                  int32_t& count) {
  const size_t n = std::min<size_t>(arguments.size(), list.size());
  for (size_t i = 0; i < n; ++i) list[i] = arguments[i].IntegerGet();
  count = int32_t(n);
}

// At most the buffer's bytes, never half a double-byte character.
std::string FaceNameCut(const char* face) {
  std::string name;
  for (const char* p = face; *p != '\0';) {
    const size_t step = Cp932CharLength(p);
    // With one byte of room left, a single-byte character still fits, but a double-byte one ends
    // the name before it.
    if (name.size() + step > kFontFaceNameMax) break;
    name.append(p, step);
    p += step;
  }
  return name;
}

}  // namespace

// Takes a layer number, alone or followed by the four values of its text area.
std::unique_ptr<ScriptValue> CommandTextWindowSet(ScriptContext& context,
                                                  ScriptArguments arguments) {
  if (arguments.size() != 1 && arguments.size() != 5) return nullptr;
  TextWindowSelect(context, arguments[0].IntegerGet());
  if (arguments.size() == 5) {
    // Looked up by the number in the context and not by the argument, so the area goes to the
    // layer that is current after TextWindowSelect.
    GraphicLayer* layer = ContextLayerFind(context, context.text_window_layer_number);
    if (layer != nullptr) {
      TextAreaSet(*layer, arguments, 1);
      CursorToAreaTopLeft(*layer);
    }
  }
  return nullptr;
}

// Gives any layer a text area and moves its cursor there, without making it the current text
// window.
std::unique_ptr<ScriptValue> CommandGraphicTextRect(ScriptContext& context,
                                                    ScriptArguments arguments) {
  if (arguments.size() != 5) return nullptr;
  GraphicLayer* layer = ContextLayerFind(context, arguments[0].IntegerGet());
  if (layer == nullptr) return nullptr;
  TextAreaSet(*layer, arguments, 1);
  CursorToAreaTopLeft(*layer);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandFontSet(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() != 2) return nullptr;
  GraphicLayer* layer = ContextLayerFind(context, arguments[0].IntegerGet());
  const int32_t slot = arguments[1].IntegerGet();
  // A slot out of range leaves the layer's font as it is, so no number outside the font slots gets
  // into a layer here.
  if (layer != nullptr && FontSlotValid(slot)) layer->fontSlot = slot;
  return nullptr;
}

// The group is what TextPageFeed hands to the history when it records a page. No arguments empty
// it, and numbers beyond the capacity are dropped.
std::unique_ptr<ScriptValue> CommandDefaultTextWindowGroup(ScriptContext&,
                                                           ScriptArguments arguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  const size_t n = std::min<size_t>(arguments.size(), kDefaultTextWindowGroupCapacity);
  for (size_t i = 0; i < n; ++i) {
    environment.default_text_window_group[i] = arguments[i].IntegerGet();
  }
  environment.default_text_window_group_count = int32_t(n);
  return nullptr;
}

// Without arguments the history window is turned off and its layer number kept. One or five
// arguments turn it on, the longer form setting the layer's text area as well.
std::unique_ptr<ScriptValue> CommandHistoryWindowSet(ScriptContext& context,
                                                     ScriptArguments arguments) {
  if (arguments.empty()) {
    context.history_window = 0;
    return nullptr;
  }
  if (arguments.size() != 1 && arguments.size() != 5) return nullptr;
  context.history_window = 1;
  // Kept even if no such layer exists at the moment; only the area is then dropped.
  context.history_window_layer_number = arguments[0].IntegerGet();
  if (arguments.size() == 5) {
    GraphicLayer* layer = ContextLayerFind(context, context.history_window_layer_number);
    if (layer != nullptr) TextAreaSet(*layer, arguments, 1);
  }
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandWindowNameSet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1 || !arguments[0].HasText()) return nullptr;
  GameWindowGet().TitleSet(arguments[0].TextGet());
  return nullptr;
}

// With no arguments or more than two, ColourTarget gives no layer and nothing changes. The same
// holds for the shadow and border colours below.
std::unique_ptr<ScriptValue> CommandTextColor(ScriptContext& context, ScriptArguments arguments) {
  int32_t rgb = 0;
  GraphicLayer* layer = ColourTarget(context, arguments, rgb);
  if (layer != nullptr) layer->textColour = ColourOrNone(rgb);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTextColorFromGlobalFlag(ScriptContext& context,
                                                            ScriptArguments arguments) {
  int32_t flag = 0;
  GraphicLayer* layer = ColourTarget(context, arguments, flag);
  // A flag outside GlobalFlag would make a reference that reads past it, or -1 (the default).
  if (layer == nullptr || flag < 0 || flag >= kGlobalFlagCount) return nullptr;
  // The flag's number is stored here, not the value the flag has at this moment.
  layer->textColour = kGlobalFlagColourTag | uint32_t(flag);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTextShadowColor(ScriptContext& context,
                                                    ScriptArguments arguments) {
  int32_t rgb = 0;
  GraphicLayer* layer = ColourTarget(context, arguments, rgb);
  if (layer != nullptr) layer->shadowColour = ColourOrNone(rgb);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandTextBorderColor(ScriptContext& context,
                                                    ScriptArguments arguments) {
  int32_t rgb = 0;
  GraphicLayer* layer = ColourTarget(context, arguments, rgb);
  if (layer != nullptr) layer->outlineColour = ColourOrNone(rgb);
  return nullptr;
}

// Without an argument the setting becomes -1, which text output takes as no separate colour for
// read text. The number is stored as given, so an argument of -1 does the same.
std::unique_ptr<ScriptValue> CommandTextAlreadyColor(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() > 1) return nullptr;
  SystemEnvironmentGet().already_read_text_color =
      arguments.empty() ? -1 : arguments[0].IntegerGet();
  return nullptr;
}

// One argument changes only the first colour and leaves the second at its earlier value. Either
// form marks the colours as custom.
std::unique_ptr<ScriptValue> CommandHistoryTextColor(ScriptContext& context,
                                                     ScriptArguments arguments) {
  if (arguments.size() != 1 && arguments.size() != 2) return nullptr;
  context.history_colours[0] = arguments[0].IntegerGet();
  if (arguments.size() == 2) context.history_colours[1] = arguments[1].IntegerGet();
  context.history_colour_custom = 1;
  return nullptr;
}

// The setting is signed, so an rgb out of range is kept as -1.
std::unique_ptr<ScriptValue> CommandDefaultTextShadowColor(ScriptContext&,
                                                           ScriptArguments arguments) {
  if (arguments.size() != 1) return nullptr;
  SystemEnvironmentGet().default_shadow_color = int32_t(ColourOrNone(arguments[0].IntegerGet()));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandDefaultTextBorderColor(ScriptContext&,
                                                           ScriptArguments arguments) {
  if (arguments.size() != 1) return nullptr;
  SystemEnvironmentGet().default_border_color = int32_t(ColourOrNone(arguments[0].IntegerGet()));
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandDefaultFontEffect(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() != 1) return nullptr;
  // Stored one higher than given: 0 becomes 1, and -1 becomes 0. The sum is unsigned so that the
  // largest integer wraps and does not overflow.
  SystemEnvironmentGet().default_font_effect = int32_t(uint32_t(arguments[0].IntegerGet()) + 1);
  return nullptr;
}

// Three numbers are packed with the first in the lowest byte: 255, 128, 0 gives 0x0080FF. One
// number has its three low bytes reversed, so 0x0080FF gives 0xFF8000. Any other count gives 0.
std::unique_ptr<ScriptValue> CommandRGB(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() == 3) {
    // The parts are not cut to a byte, so 256 as the first one adds 1 to the second byte.
    const uint32_t sum = uint32_t(arguments[0].IntegerGet()) +
                         uint32_t(arguments[1].IntegerGet()) * 256u +
                         uint32_t(arguments[2].IntegerGet()) * 65536u;
    return ScriptValueInteger(int32_t(sum));
  }
  if (arguments.size() != 1) return ScriptValueInteger(0);
  std::array<uint32_t, 3> b{};
  if (arguments[0].HasText()) {
    const char* text = arguments[0].TextGet();
    // Up to three bytes of the text are used, the first as the highest: "AB" gives 0x414200. The
    // cast keeps bytes from 0x80 up from turning negative.
    for (size_t i = 0; i < b.size() && text[i] != '\0'; ++i) b[i] = uint8_t(text[i]);
  } else {
    const uint32_t v = uint32_t(arguments[0].IntegerGet());
    b = {v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF};
  }
  return ScriptValueInteger(int32_t(b[0] * 65536u + b[1] * 256u + b[2]));
}

// The arguments are slot, face name and height, then a width if there are 5 or 7, the weight, and
// two cell values if there are 6 or 7. A face name that is not text, or a slot without a font,
// changes nothing.
std::unique_ptr<ScriptValue> CommandDefaultFontSet(ScriptContext&, ScriptArguments arguments) {
  const size_t n = arguments.size();
  if (n < 4 || n > 7 || !arguments[1].HasText()) return nullptr;
  TextFont* font = TextFontGet(arguments[0].IntegerGet());
  if (font == nullptr) return nullptr;
  // The forms with a width have it third; the ones with a cell carry two more at the end.
  const bool with_width = n == 5 || n == 7;
  const bool with_cell = n >= 6;
  const int32_t height = arguments[2].IntegerGet();
  const int32_t width = with_width ? arguments[3].IntegerGet() : 0;
  // A width pushes the weight one place further on.
  const int32_t weight = arguments[with_width ? 4 : 3].IntegerGet();
  font->record.faceName = FaceNameCut(arguments[1].TextGet());
  font->record.height = height;
  font->record.width = width;
  font->record.weight = weight;
  // The record has to be complete by now, since the call is given nothing but the font.
  TextFontSurfaceCreate(*font);
  // Without cell values both sizes come from the font: a height of 24 and a width of 12 give
  // cellWidth 24 and lineHeight 12, and a width of 0 gives 24 for both.
  font->cellWidth = height;
  font->lineHeight = width != 0 ? width : height;
  if (with_cell) {
    font->cellWidth = arguments[n - 2].IntegerGet();
    font->lineHeight = arguments[n - 1].IntegerGet();
  }
  return nullptr;
}

// Returns the slot in force after the call, so a call without arguments, or with a slot out of
// range, just reads the setting.
std::unique_ptr<ScriptValue> CommandRubyFontSet(ScriptContext&, ScriptArguments arguments) {
  SystemEnvironment& environment = SystemEnvironmentGet();
  if (!arguments.empty() && FontSlotValid(arguments[0].IntegerGet())) {
    environment.ruby_font = arguments[0].IntegerGet();
  }
  return ScriptValueInteger(environment.ruby_font);
}

std::unique_ptr<ScriptValue> CommandGraphicFontSet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() == 1 && arguments[0].HasText()) GraphicFontLoad(arguments[0].TextGet());
  return nullptr;
}

// Puts the glyph into the current text window in this one call, without the text speed sleep that
// follows a tag inside a text.
std::unique_ptr<ScriptValue> CommandGraphicFont(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() != 1 || context.text_window_layer == nullptr) return nullptr;
  TextGraphicFontPut(*context.text_window_layer, arguments[0].IntegerGet());
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandOriginalFontSet(ScriptContext&, ScriptArguments arguments) {
  if (arguments.size() == 1 && arguments[0].HasText()) OriginalFontLoad(arguments[0].TextGet());
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandOriginalFont(ScriptContext& context,
                                                 ScriptArguments arguments) {
  if (arguments.size() != 1 || context.text_window_layer == nullptr) return nullptr;
  TextOriginalFontPutDefault(*context.text_window_layer, arguments[0].IntegerGet());
  return nullptr;
}

// Builds the text again from the layer's sprites in their order, with glyphs written as tags that
// carry the sprite's fontSlot. A character "A", an original glyph 12 and a graphic glyph 3 give
// "A@o(12)@g(3)". An unknown layer gives empty text.
std::unique_ptr<ScriptValue> CommandStrIn(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.empty()) return std::make_unique<ScriptValue>();
  std::string text;
  // Held from the lookup to the last sprite, so that no other holder of the render lock changes
  // the list during the walk.
  RecursiveLockGuard guard(RenderLockGet());
  GraphicLayer* layer = ContextLayerFind(context, arguments[0].IntegerGet());
  for (int32_t i = 0; layer != nullptr && i < layer->spriteCount; ++i) {
    const Sprite* sprite = layer->sprites[size_t(i)].get();
    if (sprite == nullptr) continue;
    switch (sprite->kind) {
      case kSpriteRenderedText:
        if (!sprite->text.empty()) {
          text += sprite->text;
        } else if (sprite->character[0] != '\0') {
          // A second byte of 0 marks a single-byte character and is left out.
          text.append(sprite->character.data(), sprite->character[1] != '\0' ? 2 : 1);
        }
        break;
      case kSpriteOriginalGlyph:
        text += "@o(" + std::to_string(sprite->fontSlot) + ")";
        break;
      case kSpriteGraphicGlyph:
        text += "@g(" + std::to_string(sprite->fontSlot) + ")";
        break;
      // Sprites of other kinds carry no text and add nothing.
      default:
        break;
    }
  }
  return ScriptValueText(text.c_str());
}

std::unique_ptr<ScriptValue> CommandKeyWaitIcon(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() != 1) return nullptr;
  const int32_t on = arguments[0].IntegerGet();
  // Numbers other than 0 and 1 leave the icon's state unchanged.
  if (on == 0 || on == 1) context.key_wait_icon_shown = uint8_t(on);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandKeyWaitIconNumber(ScriptContext& context,
                                                      ScriptArguments arguments) {
  if (arguments.size() == 1) context.key_wait_icon_number = arguments[0].IntegerGet();
  return nullptr;
}

// Mode and position belong to the layer, so each text window can have its own, while the icon's
// number and its shown state are kept once in the context.
std::unique_ptr<ScriptValue> CommandKeyWaitIconPositionSet(ScriptContext& context,
                                                           ScriptArguments arguments) {
  if (arguments.size() != 4) return nullptr;
  GraphicLayer* layer = ContextLayerFind(context, arguments[0].IntegerGet());
  if (layer == nullptr) return nullptr;
  layer->keyWaitIconMode = arguments[1].IntegerGet();
  layer->keyWaitIconX = arguments[2].IntegerGet();
  layer->keyWaitIconY = arguments[3].IntegerGet();
  return nullptr;
}

// The new list takes the place of the old one, so a call without arguments empties it.
std::unique_ptr<ScriptValue> CommandKeyWaitGraphicShow(ScriptContext& context,
                                                       ScriptArguments arguments) {
  LayerListSet(arguments, context.key_wait_graphic_show_layers,
               context.key_wait_graphic_show_count);
  return nullptr;
}

// Fills a list separate from the one for showing; setting either leaves the other alone.
std::unique_ptr<ScriptValue> CommandKeyWaitGraphicHide(ScriptContext& context,
                                                       ScriptArguments arguments) {
  LayerListSet(arguments, context.key_wait_graphic_hide_layers,
               context.key_wait_graphic_hide_count);
  return nullptr;
}

}  // namespace tarn
