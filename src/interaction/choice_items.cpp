/*
 * Reads the block of a choice command and turns its item lines into input areas, timers and
 * sprites. ChoiceBlockRead walks the code words, runs assignments as it meets them and hands item
 * lines to ChoiceItemAdd, which looks up the name's row in kForms and calls the handler of its
 * kind. The handlers share the ChoiceBuild: its counter numbers the items and spaces the text
 * lines, its sprite list collects what was drawn, and last_already and the last text position pass
 * from an item to an AlreadyIndicatePreceding line. Lines must therefore be added in script order.
 */
#include "interaction/choice_items.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/render_lock.h"
#include "graphics/sprite.h"
#include "graphics/sprite_array.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "interaction/area_params.h"
#include "interaction/input_area.h"
#include "platform/message_box.h"
#include "script/script_context.h"
#include "script/script_evaluator.h"
#include "script/script_frame.h"
#include "script/script_operand.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"

namespace tarn {

namespace {

constexpr int32_t kFull = INT32_MIN;
constexpr int32_t kFullEnd = INT32_MAX;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kColourDefault = 0xFFFFFFFF;
constexpr int32_t kHitAbove = 5;
// KeyTable writes up to this many entries into an array of kKeySequenceLength, which must not be
// smaller.
constexpr size_t kKeyTableMax = 16;

// Flag bits of the item lines.
constexpr uint32_t kFlagPointerOff = 1;
constexpr uint32_t kFlagIndicatorNeutral = 2;
constexpr uint32_t kFlagNotChoosable = 4;
constexpr uint32_t kFlagNotNavigable = 8;
constexpr uint32_t kFlagHeld = 32;
constexpr uint32_t kFlagMouseOver = 64;

enum class ItemKind {
  Text,
  Graphic,
  IndicateUsual,
  IndicateUsualTime,
  IndicateString,
  IndicateStringCentred,
  MouseKey,
  KeyTable,
  TimeInterrupt,
  IntervalInterrupt,
  KeyOverPrev,
  KeyOverNext,
  AlreadyPreceding,
};

// An argument at a position, used from a given argument count on; position -1: none.
struct At {
  int position = -1;
  size_t from = 0;
};

// One row tells where a command keeps its arguments and from which count on each group is present.
// For MouseCase, layers = {4, 10} means that with 10 arguments or more the display layer, source
// layer, x and y are arguments 4 to 7 and the two patterns 8 and 9; with 9 arguments the group
// counts as absent.
struct ItemForm {
  const char* name = nullptr;
  ItemKind kind = ItemKind::Text;
  // Arguments always read; a graphic item given fewer shows the parameter-count box.
  size_t minimum = 0;
  // Case2's condition, MouseCase2's enabled, MouseKeyCase's kind, the delay, a timer's ms.
  At lead = {};
  At text = {};
  At position = {};
  At rect = {};
  // Display layer, source layer, x, y, then `patterns` pattern numbers.
  At layers = {};
  // Three or more also tell GraphicItem that `lead` is an enabled condition; six are two sets of
  // three, the second for an item that AlreadyDecide confirms.
  int patterns = 0;
  At hover_sound = {};
  At click_sound = {};
  At flags = {};
  uint32_t accepted = 0;
  // MouseCase and MouseCase2 report a missing layer; the others go without sprites.
  bool report = false;
  bool indicator = false;
};

constexpr uint32_t kMouseCaseFlags =
    kFlagPointerOff | kFlagIndicatorNeutral | kFlagNotChoosable | kFlagNotNavigable;

// Names are compared exactly, so the order of the rows does not matter. A new command of an
// existing kind needs only a row here; a new kind also needs a case in ChoiceItemAdd.
const ItemForm kForms[] = {
    {.name = "Case",
     .kind = ItemKind::Text,
     .minimum = 1,
     .text = {0, 1},
     .position = {1, 3},
     .rect = {3, 7},
     .hover_sound = {7, 8},
     .click_sound = {8, 9}},
    {.name = "Case2",
     .kind = ItemKind::Text,
     .minimum = 2,
     .lead = {0, 1},
     .text = {1, 2},
     .position = {2, 4},
     .rect = {4, 8},
     .hover_sound = {8, 9},
     .click_sound = {9, 10}},
    {.name = "MouseCase",
     .kind = ItemKind::Graphic,
     .minimum = 4,
     .rect = {0, 4},
     .layers = {4, 10},
     .patterns = 2,
     .hover_sound = {10, 11},
     .click_sound = {11, 12},
     .flags = {12, 13},
     .accepted = kMouseCaseFlags | kFlagMouseOver,
     .report = true},
    {.name = "MouseCase2",
     .kind = ItemKind::Graphic,
     .minimum = 5,
     .lead = {0, 1},
     .rect = {1, 5},
     .layers = {5, 12},
     .patterns = 3,
     .hover_sound = {12, 13},
     .click_sound = {13, 14},
     .flags = {14, 15},
     .accepted = kMouseCaseFlags,
     .report = true},
    {.name = "MouseCase2Already",
     .kind = ItemKind::Graphic,
     .minimum = 15,
     .lead = {0, 1},
     .rect = {1, 5},
     .layers = {5, 15},
     .patterns = 6,
     .hover_sound = {15, 16},
     .click_sound = {16, 17}},
    {.name = "IndicateCase",
     .kind = ItemKind::Graphic,
     .minimum = 4,
     .rect = {0, 4},
     .layers = {4, 10},
     .patterns = 2,
     .hover_sound = {10, 11},
     .indicator = true},
    {.name = "IndicateUsualCase",
     .kind = ItemKind::IndicateUsual,
     .layers = {0, 5},
     .patterns = 1,
     .hover_sound = {5, 6}},
    {.name = "IndicateUsualTimeCase",
     .kind = ItemKind::IndicateUsualTime,
     .lead = {0, 6},
     .layers = {1, 6},
     .patterns = 1,
     .hover_sound = {6, 7}},
    {.name = "IndicateString",
     .kind = ItemKind::IndicateString,
     .minimum = 3,
     .text = {0, 3},
     .position = {1, 3}},
    {.name = "IndicateStringC",
     .kind = ItemKind::IndicateStringCentred,
     .minimum = 3,
     .text = {0, 3},
     .position = {1, 3}},
    {.name = "MouseKeyCase",
     .kind = ItemKind::MouseKey,
     .minimum = 1,
     .lead = {0, 1},
     .rect = {1, 5},
     .layers = {5, 11},
     .patterns = 2,
     .hover_sound = {11, 12},
     .click_sound = {12, 13},
     .flags = {13, 14},
     .accepted = kFlagHeld},
    {.name = "KeyTableCase", .kind = ItemKind::KeyTable, .minimum = 1},
    {.name = "TimeInterrupt", .kind = ItemKind::TimeInterrupt, .minimum = 1, .lead = {0, 1}},
    {.name = "IntervalInterrupt",
     .kind = ItemKind::IntervalInterrupt,
     .minimum = 1,
     .lead = {0, 1}},
    {.name = "KeyOverPrev", .kind = ItemKind::KeyOverPrev},
    {.name = "KeyOverNext", .kind = ItemKind::KeyOverNext},
    {.name = "AlreadyIndicatePreceding", .kind = ItemKind::AlreadyPreceding},
};

const ItemForm* FormOf(std::string_view name) {
  for (const ItemForm& form : kForms) {
    if (name == form.name) return &form;
  }
  return nullptr;
}

// The arguments of one line: absent integers read 0, absent texts nothing.
struct Line {
  std::span<const ScriptArgument> arguments;
  size_t Count() const { return arguments.size(); }
  bool Has(At at) const { return at.position >= 0 && Count() >= at.from; }
  int32_t Int(size_t i) const { return i < Count() ? arguments[i].IntegerGet() : 0; }
  // Tells an absent argument (-1 by default) from a given 0, which the plain index above does not.
  int32_t Int(At at, int32_t absent = -1) const {
    return Has(at) ? Int(size_t(at.position)) : absent;
  }
  const char* Text(At at) const {
    const char* text = Has(at) ? arguments[size_t(at.position)].TextGet() : nullptr;
    return text != nullptr ? text : "";
  }
};

GraphicLayer* LayerOf(ScriptContext& context, int32_t number) {
  return context.layer_manager == nullptr ? nullptr
                                          : GraphicLayerFind(*context.layer_manager, number);
}

const std::array<int32_t, kSelectSettingCount>& Settings() {
  return SystemEnvironmentGet().select_settings;
}

// Algorithms 6 of the choice engine: the read mark of the item's block, or the select record.
bool AlreadyDecide(ChoiceBuild& build, int32_t block, int32_t id) {
  const ScriptFrame& frame = build.frame;
  // The block equals the code size when the item's line is the last thing in the code, so the
  // index is kept below that size. A mark of 0 does not settle the matter: the select record is
  // still asked.
  if (SystemEnvironmentGet().select_id_auto_set != 0 && frame.read_marks != nullptr && block >= 0 &&
      block < int32_t(frame.script.Code().size())) {
    if (frame.read_marks[size_t(block)] != 0) return true;
  }
  return frame.select_id_set != 0 && SelectChoiceAlreadyCheck(frame.select_id, id);
}

InputArea& AreaCreate(ChoiceBuild& build, int32_t block) {
  // The area takes the current counter as its number, and user_value carries the code position
  // where the item continues. The counter is not advanced here: each handler does that once at its
  // end, so it can still use the number meanwhile.
  InputArea& area = *InputAreaCreate(build.list, build.counter);
  area.user_value = block;
  area.pointer_cursor = 1;
  return area;
}

// A graphic sprite of the source layer's pattern in the display layer; null without one.
Sprite* GraphicSprite(ChoiceBuild& build, GraphicLayer& display, GraphicLayer& source,
                      int32_t pattern, int32_t x, int32_t y, bool shown) {
  if (pattern < 0) return nullptr;
  auto sprite = std::make_unique<Sprite>();
  if (!SpriteGraphicBind(*sprite, &source.image, pattern, x, y, 0, shown ? 1 : 0)) return nullptr;
  Sprite* raw = sprite.get();
  if (!SpriteAdd(display, sprite)) return nullptr;
  // The display layer owns the sprite; the choice only keeps the pointer.
  build.sprites.push_back(raw);
  return raw;
}

void LayerMissingBox(ChoiceBuild& build, const char* command, bool display, int32_t number) {
  const std::string text = std::string(display ? "Display Graphic Layer Not Found"
                                               : "Sprite Base Graphic Layer Not Found") +
                           "\n\nCommand[" + command + "]\nScripte[" + build.frame.script_name +
                           "]\n\nGraphicLayerNumber[" + std::to_string(number) + "]\nSelectLine[" +
                           std::to_string(build.counter + 1) + "]";
  MessageBoxShow("Graphic Layer Error", text, MessageBoxButtons::Ok);
}

// The display and source layers, or false, after the missing-layer box for `command` when one
// is named.
bool LayersFind(ChoiceBuild& build, int32_t display_number, int32_t source_number,
                const char* command, GraphicLayer** display, GraphicLayer** source) {
  *display = LayerOf(build.context, display_number);
  *source = LayerOf(build.context, source_number);
  if (*display != nullptr && *source != nullptr) return true;
  if (command != nullptr) {
    const bool display_missing = *display == nullptr;
    LayerMissingBox(build, command, display_missing,
                    display_missing ? display_number : source_number);
  }
  return false;
}

// An indicator: shown under the pointer, never chosen, passed over by the keys.
void IndicatorMark(InputArea& area) {
  area.type = kInputAreaIndicator;
  area.disabled = 1;
  area.not_key_navigable = 1;
}

void SoundsAndFlags(InputArea& area, const ItemForm& form, const Line& line) {
  area.hover_sound = line.Int(form.hover_sound);
  area.click_sound = line.Int(form.click_sound);
  const int32_t flags = line.Int(form.flags);
  // An absent flags argument reads -1, whose bits are all set; without this return it would switch
  // on every accepted flag.
  if (flags < 0) return;
  // A value of 65 gives a MouseCase both pointer-off and mouse-over, but a MouseCase2, which does
  // not accept 64, only pointer-off.
  const uint32_t bits = uint32_t(flags) & form.accepted;
  if (bits & kFlagPointerOff) area.pointer_cursor = 0;
  if (bits & kFlagIndicatorNeutral) area.indicator_neutral = 1;
  if (bits & kFlagNotChoosable) area.not_choosable = 1;
  if (bits & kFlagNotNavigable) area.not_key_navigable = 1;
  if (bits & kFlagHeld) area.held = 1;
  if (bits & kFlagMouseOver) area.mouse_over = 1;
}

void RectSet(InputArea& area, const ItemForm& form, const Line& line, bool full) {
  const size_t at = size_t(form.rect.position);
  if (full) {
    InputAreaRectSet(area, kFull, kFull, kFullEnd, kFullEnd);
  } else {
    InputAreaRectSet(area, line.Int(at), line.Int(at + 1), line.Int(at + 2), line.Int(at + 3));
  }
}

// MouseCase, MouseCase2, MouseCase2Already, IndicateCase and MouseKeyCase.
void GraphicItem(ChoiceBuild& build, const ItemForm& form, const Line& line, int32_t block) {
  const bool mouse_key = form.kind == ItemKind::MouseKey;
  const int32_t kind = mouse_key ? line.Int(form.lead, 0) : 0;
  // Leaves before an area is made, so the line takes no number.
  if (mouse_key && (kind < kButtonLeft || kind > kButtonWheelDown)) return;
  // The box does not stop the item: it is still made, with absent edges reading 0, and the numbers
  // of the later items do not shift.
  if (line.Count() < form.minimum) ParameterCountBoxShow(form.name, line.Count());
  InputArea& area = AreaCreate(build, block);
  // Only a MouseKeyCase may go without a rectangle; its area then covers everything.
  const bool has_rect = !mouse_key || line.Has(form.rect);
  RectSet(area, form, line, !has_rect);
  if (mouse_key) {
    InputAreaButtonSet(area, kind);
    if (has_rect) area.not_key_navigable = 1;
  }
  // Fewer than three patterns means that the form has no enabled condition; the test keeps the
  // button number that MouseKeyCase has in `lead` from being read as one. An absent condition
  // counts as enabled.
  const bool enabled = form.patterns < 3 || line.Int(form.lead, 1) != 0;
  if (!enabled) {
    area.disabled = 1;
    area.pointer_cursor = 0;
  }
  if (form.indicator) IndicatorMark(area);
  // Asked before the counter moves on, as the number belongs to this item; the answer is kept for
  // a following AlreadyIndicatePreceding.
  const bool already = AlreadyDecide(build, block, build.counter);
  build.last_already = already;
  if (line.Has(form.layers)) {
    const size_t at = size_t(form.layers.position);
    // Patterns: normal, hover[, third[, already normal, hover, third]].
    int32_t patterns[3] = {-1, -1, -1};
    // For MouseCase2Already `at` is 5, so the patterns start at argument 9, or at 12 when the item
    // is already decided.
    const size_t first = at + 4 + (already && form.patterns == 6 ? 3 : 0);
    for (int i = 0; i < std::min(form.patterns, 3); ++i) patterns[i] = line.Int(first + size_t(i));
    // A line with only negative patterns would draw nothing, so its missing layers raise no box.
    const bool any = patterns[0] >= 0 || patterns[1] >= 0 || patterns[2] >= 0;
    GraphicLayer* display = nullptr;
    GraphicLayer* source = nullptr;
    if (LayersFind(build, line.Int(at), line.Int(at + 1),
                   form.report && any ? "MouseCase" : nullptr, &display, &source)) {
      RecursiveLockGuard guard(RenderLockGet());
      const int32_t x = line.Int(at + 2), y = line.Int(at + 3);
      // An enabled item starts with its normal sprite shown, a disabled one with the third; the
      // hover sprite starts hidden either way.
      area.normal_sprite = GraphicSprite(build, *display, *source, patterns[0], x, y, enabled);
      area.hover_sprite = GraphicSprite(build, *display, *source, patterns[1], x, y, false);
      area.third_sprite = GraphicSprite(build, *display, *source, patterns[2], x, y, !enabled);
    }
  }
  SoundsAndFlags(area, form, line);
  ++build.counter;
}

// IndicateUsualCase and IndicateUsualTimeCase: an indicator over everything.
void IndicateUsual(ChoiceBuild& build, const ItemForm& form, const Line& line, int32_t block) {
  InputArea& area = AreaCreate(build, block);
  InputAreaRectSet(area, kFull, kFull, kFullEnd, kFullEnd);
  IndicatorMark(area);
  area.hover_sound = line.Int(form.hover_sound);
  if (line.Has(form.layers)) {
    const size_t at = size_t(form.layers.position);
    GraphicLayer* display = nullptr;
    GraphicLayer* source = nullptr;
    const int32_t x = line.Int(at + 2), y = line.Int(at + 3), pattern = line.Int(at + 4);
    if (LayersFind(build, line.Int(at), line.Int(at + 1), nullptr, &display, &source) &&
        pattern >= 0) {
      RecursiveLockGuard guard(RenderLockGet());
      if (form.kind == ItemKind::IndicateUsual) {
        area.hover_sprite = GraphicSprite(build, *display, *source, pattern, x, y, false);
      } else {
        const AnimationTable& table = source->image.animation;
        if (pattern < table.patternCount) {
          // A blank first frame as long as the delay, then the pattern's own frames.
          const int32_t start = table.patternStart[size_t(pattern)];
          const int32_t length = table.patternLength[size_t(pattern)];
          // With a delay of 500 and a pattern of three frames the list has four, the first lasting
          // 500. A pattern without frames leaves just the blank one.
          std::vector<SpriteFrame> frames(1);
          frames[0].duration = line.Int(form.lead, 0);
          // The blank frame takes over the play mode of the pattern's first record, as it now
          // stands first.
          if (length > 0) frames[0].newPlayMode = table.records[size_t(start)].newPlayMode;
          frames.insert(frames.end(), table.records.begin() + start,
                        table.records.begin() + start + length);
          auto sprite = std::make_unique<Sprite>();
          SpriteFramesBind(*sprite, &source->image, x, y, 0, 1, frames.data(),
                           int32_t(frames.size()));
          Sprite* raw = sprite.get();
          if (SpriteAdd(*display, sprite)) {
            build.sprites.push_back(raw);
            area.hover_sprite = raw;
          }
        }
      }
    }
  }
  ++build.counter;
}

uint32_t TextWindowColour(ScriptContext& context) {
  // The text window's colour, or white when there is no window or its colour is unset.
  const GraphicLayer* window = context.text_window_layer;
  return window != nullptr && window->textColour != kTextColourDefault ? window->textColour
                                                                       : kWhite;
}

uint32_t ColourOr(int32_t setting, uint32_t fallback) {
  return setting == -1 ? fallback : uint32_t(setting);
}

// A text sprite in the choice layer (hidden unless `shown`), kept with the choice.
Sprite* TextSprite(ChoiceBuild& build, const char* text, uint32_t colour, int32_t x, int32_t y,
                   bool shown) {
  if (build.choice_layer == nullptr) return nullptr;
  RecursiveLockGuard guard(RenderLockGet());
  Sprite* sprite = TextStringSpriteCreate(*build.choice_layer, text, build.font_slot, colour, x, y,
                                          -1, kColourDefault, kColourDefault);
  if (sprite == nullptr) return nullptr;
  // The string sprite arrives invisible, so a shown one is invalidated again once it is visible.
  if (shown) {
    sprite->visible = 1;
    SpriteInvalidate(*sprite);
  }
  build.sprites.push_back(sprite);
  return sprite;
}

// The default hit rectangle of a text item whose text stands at y.
void TextRectDefault(ChoiceBuild& build, InputArea& area, int32_t y) {
  const int32_t p = Settings()[kSelectPitchY];
  const GraphicLayer* layer = build.choice_layer;
  // Text positions are relative to the layer, so its position is added to them.
  const int32_t lx = layer != nullptr ? int32_t(layer->x) : 0;
  const int32_t ly = layer != nullptr ? int32_t(layer->y) : 0;
  if (layer != nullptr && !(layer->textArea.right <= layer->textArea.left ||
                            layer->textArea.bottom <= layer->textArea.top)) {
    // With a pitch of 30, the layer at (100, 50), a text area ending at 400 and y at 60, the
    // rectangle is 100, 105, 500, 140.
    InputAreaRectSet(area, lx, ly + y - kHitAbove, lx + layer->textArea.right, ly + y + p);
    return;
  }
  // Without a usable text area the layer's picture gives the width, and failing that the window.
  // The same numbers give 95 to 155 vertically: half a pitch above the text and one and a half
  // below.
  int32_t width = layer != nullptr ? layer->image.width : 0;
  if (width <= 0) width = GameWindowGet().width;
  InputAreaRectSet(area, lx, ly + y - p / 2, lx + width, ly + y + p / 2 + p);
}

// Case and Case2 past its condition.
void TextItem(ChoiceBuild& build, const ItemForm& form, const Line& line, int32_t block) {
  // A Case2 whose condition is 0 leaves no trace: the counter stays, so the next item closes the
  // gap.
  if (form.lead.position >= 0 && line.Int(form.lead, 0) == 0) return;
  const int32_t id = build.counter;
  InputArea& area = AreaCreate(build, block);
  const bool already = AlreadyDecide(build, block, id);
  build.last_already = already;
  const auto& settings = Settings();
  const GraphicLayer* layer = build.choice_layer;
  // With a vertical pitch of 30, the cursor at 20 and an offset of 4, item 2 stands at 60 + 20 + 4
  // = 84. The number counts every numbered line before it, timers and key tables too, so such a
  // line leaves an empty row.
  int32_t x = settings[kSelectPitchX] * id + (layer != nullptr ? layer->cursorX : 0) +
              settings[kSelectOffsetX];
  int32_t y = settings[kSelectPitchY] * id + (layer != nullptr ? layer->cursorY : 0) +
              settings[kSelectOffsetY];
  const int32_t given_x = line.Int(form.position),
                given_y = line.Int(At{form.position.position + 1, form.position.from});
  // The pair is taken only as a whole; one negative value keeps both computed coordinates.
  if (given_x >= 0 && given_y >= 0) {
    x = given_x;
    y = given_y;
  }
  if (line.Has(form.rect)) {
    RectSet(area, form, line, false);
  } else {
    TextRectDefault(build, area, y);
  }
  SoundsAndFlags(area, form, line);
  const char* text = line.Text(form.text);
  const uint32_t window_colour = TextWindowColour(build.context);
  // Mode 0 draws one text for each of the two states, mode 2 a text and a picture for the hover
  // state; in other modes the item has an area and no sprites.
  switch (settings[kSelectDisplayMode]) {
    case 0: {
      uint32_t normal = ColourOr(settings[kSelectNormalColour], window_colour);
      uint32_t hover = ColourOr(settings[kSelectHoverColour], window_colour);
      if (already) {
        // An unset already-colour falls back to the colour just worked out, not straight to the
        // window's.
        normal = ColourOr(settings[kSelectAlreadyNormalColour], normal);
        hover = ColourOr(settings[kSelectAlreadyHoverColour], hover);
      }
      area.normal_sprite = TextSprite(build, text, normal, x, y, true);
      area.hover_sprite = TextSprite(build, text, hover, x, y, false);
      break;
    }
    case 2: {
      const uint32_t layer_colour =
          layer != nullptr && layer->textColour != kTextColourDefault ? layer->textColour : kWhite;
      area.normal_sprite = TextSprite(
          build, text, ColourOr(settings[kSelectNormalColour], layer_colour), x, y, true);
      GraphicLayer* hover_layer = LayerOf(build.context, settings[kSelectMode2Layer]);
      if (hover_layer != nullptr && build.choice_layer != nullptr) {
        RecursiveLockGuard guard(RenderLockGet());
        area.hover_sprite = GraphicSprite(build, *build.choice_layer, *hover_layer,
                                          settings[kSelectMode2Pattern], x, y, false);
      }
      break;
    }
    default:
      break;
  }
  // Kept for an AlreadyIndicatePreceding line of four arguments, which draws at this place.
  build.last_text_x = x;
  build.last_text_y = y;
  ++build.counter;
}

void IndicateString(ChoiceBuild& build, const ItemForm& form, const Line& line) {
  // A plain text and no item: it makes no area and leaves the counter alone, and outside display
  // mode 0 it is not drawn.
  if (Settings()[kSelectDisplayMode] != 0 || line.Count() < form.minimum) return;
  const uint32_t colour =
      ColourOr(Settings()[kSelectNormalColour], TextWindowColour(build.context));
  Sprite* sprite = TextSprite(build, line.Text(form.text), colour, line.Int(1), line.Int(2), true);
  if (sprite != nullptr && form.kind == ItemKind::IndicateStringCentred) {
    RecursiveLockGuard guard(RenderLockGet());
    // Invalidated before and after the move, so that both the old and the new place are repainted.
    // The width is known only after rendering: a text 81 wide at x 200 moves to 160.
    SpriteInvalidate(*sprite);
    sprite->x -= sprite->width / 2;
    SpriteInvalidate(*sprite);
  }
}

void KeyTable(ChoiceBuild& build, const Line& line, int32_t block) {
  if (line.Count() == 0) return;
  // Starts zeroed, so the places after the last key stay 0; arguments after the sixteenth are
  // ignored.
  std::array<uint32_t, kKeySequenceLength> keys{};
  for (size_t i = 0; i < std::min(line.Count(), kKeyTableMax); ++i) keys[i] = uint32_t(line.Int(i));
  InputAreaKeySequenceSet(AreaCreate(build, block), keys);
  ++build.counter;
}

void Timer(ChoiceBuild& build, const ItemForm& form, const Line& line, int32_t block) {
  if (line.Count() < form.minimum) return;
  SelectTimer timer;
  timer.block = block;
  // The delay as given, with no clock time added here. An interval of 0 becomes a due time and a
  // period of 1; a single timer keeps its 0.
  timer.due = line.Int(0);
  if (form.kind == ItemKind::IntervalInterrupt) {
    timer.kind = kSelectTimerInterval;
    // Back-to-back runs would starve the wait: at least 1 ms apart.
    timer.period = std::max(line.Int(0), 1);
    timer.due = std::max<int64_t>(timer.due, 1);
  } else {
    timer.kind = kSelectTimerOnce;
  }
  build.timers.push_back(timer);
  ++build.counter;
}

void KeyOver(ChoiceBuild& build, bool next, int32_t block) {
  InputArea& area = AreaCreate(build, block);
  // The rectangle is empty; the key-over field set below is what marks this area.
  InputAreaRectSet(area, 0, 0, 0, 0);
  (next ? area.key_over_next : area.key_over_prev) = 1;
  ++build.counter;
}

void AlreadyPreceding(ChoiceBuild& build, const Line& line) {
  const size_t n = line.Count();
  if (n == 4 || n == 6) {
    const bool placed = n == 6;
    const int32_t display_number = line.Int(0), source_number = line.Int(1);
    const int32_t x = placed ? line.Int(2) : build.last_text_x;
    const int32_t y = placed ? line.Int(3) : build.last_text_y;
    // The last two arguments are the pattern for an item not yet decided and the one for a decided
    // item: arguments 2 and 3 of four, or 4 and 5 of six. last_already comes from the latest text
    // or graphic item.
    const int32_t pattern = line.Int(build.last_already ? n - 1 : n - 2);
    GraphicLayer* display = nullptr;
    GraphicLayer* source = nullptr;
    if (LayersFind(build, display_number, source_number, "AlreadyIndicatePreceding", &display,
                   &source)) {
      RecursiveLockGuard guard(RenderLockGet());
      GraphicSprite(build, *display, *source, pattern, x, y, true);
    }
  }
  ++build.counter;
}

bool IntegerTarget(ScriptTokenKind kind) {
  return kind == ScriptTokenKind::NamedInteger || kind == ScriptTokenKind::IntegerLiteral ||
         kind == ScriptTokenKind::FlagElement;
}
bool StringTarget(ScriptTokenKind kind) {
  return kind == ScriptTokenKind::StringVariable || kind == ScriptTokenKind::StringElement;
}
bool CellTarget(ScriptTokenKind kind) {
  return kind == ScriptTokenKind::ValueCell || kind == ScriptTokenKind::ValueCellInteger ||
         kind == ScriptTokenKind::ValueCellString;
}

}  // namespace

void ChoiceBlockRead(ChoiceBuild& build) {
  ScriptFrame& frame = build.frame;
  const int32_t end = int32_t(frame.script.Code().size());
  // next_pc must stand at the opening brace: the loop ends after the first statement that leaves
  // the depth at 0. The frame's own next_pc is not moved.
  int32_t pc = frame.next_pc;
  int32_t depth = 0;
  int32_t previous_single = -1;  // a one-word statement just before: an assignment's target
  while (pc >= 0 && pc < end) {
    uint32_t word = 0;
    frame.CodeWordAt(pc, word);
    const ScriptToken* token = frame.TokenAt(word);
    int64_t length = 1;
    if (token != nullptr && token->kind == ScriptTokenKind::Command) {
      uint32_t count = 0;
      frame.CodeWordAt(int64_t{pc} + 1, count);
      // The command word, its count word and the arguments: for a command at 40 with three
      // arguments, these are words 42 to 44 and the next statement is at 45. The sum is in 64
      // bits, so a huge count cannot wrap.
      length = int64_t{count} + 2;
      const char* name = frame.TokenNameGet(*token);
      // Only statements directly in the block count; those in nested braces belong to the bodies
      // and are stepped over without effect.
      if (depth == 1 && name != nullptr && count <= kScriptArgumentMax) {
        if (std::string_view(name) == "=") {
          // Runs during the scan, so the arguments of later item lines already see the new value.
          ChoiceAssignmentRun(build, pc, previous_single);
        } else if (ChoiceItemIs(name)) {
          std::vector<ScriptArgument> resolved;
          for (uint32_t i = 0; i < count && int64_t{pc} + 2 + i < end; ++i) {
            uint32_t argument = 0;
            frame.CodeWordAt(int64_t{pc} + 2 + i, argument);
            resolved.push_back(ScriptOperandValueGet(frame, argument, build.context));
          }
          ChoiceItemAdd(build, name, pc, resolved);
        }
      }
      // A command in between breaks the pairing of a word with the "=" after it.
      previous_single = -1;
    } else {
      if (token != nullptr && token->kind == ScriptTokenKind::Word) {
        if (frame.TokenNameIs(*token, "{")) ++depth;
        if (frame.TokenNameIs(*token, "}")) --depth;
      }
      previous_single = pc;
    }
    // Statements running past the code end the scan.
    pc = int32_t(std::min<int64_t>(pc + length, end));
    if (depth <= 0) break;
  }
}

bool ChoiceItemIs(std::string_view name) {
  return FormOf(name) != nullptr;
}

void ChoiceItemAdd(ChoiceBuild& build, std::string_view name, int32_t pc,
                   std::span<const ScriptArgument> arguments) {
  const ItemForm* form = FormOf(name);
  if (form == nullptr) return;
  const Line line{arguments};
  // Entering the item continues right behind its line.
  const int32_t block = int32_t(std::min<int64_t>(int64_t{pc} + 2 + int64_t(arguments.size()),
                                                  build.frame.script.Code().size()));
  switch (form->kind) {
    case ItemKind::Text:
      TextItem(build, *form, line, block);
      break;
    case ItemKind::Graphic:
    case ItemKind::MouseKey:
      GraphicItem(build, *form, line, block);
      break;
    case ItemKind::IndicateUsual:
    case ItemKind::IndicateUsualTime:
      IndicateUsual(build, *form, line, block);
      break;
    case ItemKind::IndicateString:
    case ItemKind::IndicateStringCentred:
      IndicateString(build, *form, line);
      break;
    case ItemKind::KeyTable:
      KeyTable(build, line, block);
      break;
    case ItemKind::TimeInterrupt:
    case ItemKind::IntervalInterrupt:
      Timer(build, *form, line, block);
      break;
    case ItemKind::KeyOverPrev:
    case ItemKind::KeyOverNext:
      KeyOver(build, form->kind == ItemKind::KeyOverNext, block);
      break;
    case ItemKind::AlreadyPreceding:
      AlreadyPreceding(build, line);
      break;
  }
}

void ChoiceAssignmentRun(ChoiceBuild& build, int32_t pc, int32_t target_position) {
  ScriptFrame& frame = build.frame;
  uint32_t target_index = 0, count = 0;
  // A position of -1 means that no one-word statement stood right before the "=", so there is
  // nothing to assign to.
  if (target_position < 0 || !frame.CodeWordAt(target_position, target_index)) return;
  const ScriptToken* target = frame.TokenAt(target_index);
  if (target == nullptr || !frame.CodeWordAt(int64_t{pc} + 1, count) ||
      count > kScriptArgumentMax) {
    return;
  }
  std::vector<ScriptArgument> operands;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    // An unreadable word becomes a null operand, so the operands keep their places and their
    // count.
    operands.push_back(frame.CodeWordAt(int64_t{pc} + 2 + i, word)
                           ? ScriptOperandValueGet(frame, word, build.context)
                           : ScriptArgument::Null(ScriptTokenKind::Command));
  }
  const int32_t saved_pc = frame.pc;
  // CommandEvaluate is given no position; the frame points at the assignment during the call and
  // is put back before the result is looked at.
  frame.pc = pc;
  const std::unique_ptr<ScriptValue> value = CommandEvaluate(build.context, operands);
  frame.pc = saved_pc;
  if (value == nullptr) return;
  const ScriptTokenKind kind = target->kind;
  const bool text = value->kind == ScriptValueKind::Text;
  // A string target is refused whatever the value is, and an integer target refuses a text; only a
  // cell takes a text. A number goes to integer targets and cells.
  if ((text && (IntegerTarget(kind) || StringTarget(kind))) || (!text && StringTarget(kind))) {
    MessageBoxShow("Select Error", "Select Calculate To String", MessageBoxButtons::Ok);
    return;
  }
  if (IntegerTarget(kind) || CellTarget(kind)) {
    ScriptAssignmentStore(build.context, frame, target_index, *value);
  }
}

}  // namespace tarn
