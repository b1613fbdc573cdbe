/*
 * Prints message text into graphic layers, one character or tag of each text per handler call, and
 * keeps the byte position reached in the current script frame so that the next call resumes there.
 * StrOutRun drives a call: it prepares the statement, advances each text through OutputOne and
 * TextCharOutput, then ends the drawing hold or presents and sleeps. TextCharOutput turns a full
 * page, tries the tag functions and falls back to a plain character. Line and page feeds are also
 * handlers of their own.
 */
#include "commands/text_commands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "commands/text_window_commands.h"
#include "graphics/frame_clock.h"
#include "graphics/graphic_layer.h"
#include "graphics/graphic_layer_manager.h"
#include "graphics/text_font.h"
#include "graphics/text_layout.h"
#include "interaction/history.h"
#include "interaction/key_wait.h"
#include "interaction/reading_mode.h"
#include "platform/cp932.h"
#include "platform/message_box.h"
#include "platform/sync.h"
#include "script/script_context.h"
#include "script/script_frame.h"
#include "shell/game_window.h"
#include "shell/system_environment.h"
#include "shell/text_scan.h"

namespace tarn {

namespace {

constexpr std::string_view kRubyTag = "@r";
constexpr std::string_view kKeepTogetherTag = "@m";
constexpr std::string_view kGraphicFontTag = "@gf";
// A graphic-font tag this long or shorter has no glyph number.
constexpr size_t kGraphicFontTagBare = 4;
constexpr uint32_t kClickPollMs = 10;
// CommandTextAlreadyColor stores this value when called without arguments; read text then keeps
// the layer's own colour.
constexpr int32_t kNoAlreadyReadColour = -1;

// One text statement runs at a time, so one set of statement state serves the program.
struct TextStatement {
  // 1 when the statement itself set the window's drawing hold, so that it ends only a hold it took
  // and leaves an earlier one in force.
  uint8_t own_hold = 0;
  uint8_t already_colour = 0;
  // The window's wheel count as last seen; a different count means the wheel has turned since.
  int32_t wheel_noted = 0;
};
TextStatement g_statement;

// The comparison stops at the end of the text, so a text shorter than the prefix is simply no
// match.
bool StartsWith(const char* text, std::string_view prefix) {
  return std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

// The tag at text: its length runs through the first ")" or up to a CR, a LF or the end; its
// parameter text is what follows the opening parenthesis, without the ")".
struct TextTag {
  size_t length = 0;
  std::string parameter;
};

// Expects the name and its "(" to be there, which the callers check with TagAt. For "@r(2,ab)" the
// name is 2 bytes, so the scan starts at 3 and stops at the ")" at 7: the parameter is "2,ab" and
// the length 8.
TextTag TagRead(const char* text, size_t name_length) {
  TextTag tag;
  size_t i = name_length + 1;  // past the "("
  while (text[i] != '\0' && text[i] != '\r' && text[i] != '\n' && text[i] != ')') {
    i += Cp932CharLength(text + i);
  }
  tag.parameter.assign(text + name_length + 1, i - name_length - 1);
  // Only the parameter is cut to the limit. The length still covers the whole tag, so the excess
  // is skipped and not printed.
  if (tag.parameter.size() > kTextTagParameterMax) tag.parameter.resize(kTextTagParameterMax);
  tag.length = text[i] == ')' ? i + 1 : i;
  return tag;
}

// The name has to match first: only then is the byte after it known to be inside the text, at
// worst its terminator.
bool TagAt(const char* text, std::string_view name) {
  return StartsWith(text, name) && text[name.size()] == '(';
}

// False when the wait started a script (a menu or script area): the page stays as it is and
// the statement, which the wait set to run again, feeds it once the script has returned.
bool PageFeedForLayer(ScriptContext& context, GraphicLayer& layer) {
  GameWindow& window = GameWindowGet();
  WindowUpdateLocked(window);
  const bool held = window.drawing_held != 0;
  // A hold, whoever set it, is lifted so that the full page can be drawn while the reader waits.
  // Both ways out below put it back.
  if (held) window.drawing_held = 0;
  FrameWait(FrameClockGet());
  // A copy, so that the restore further down does not depend on what the wait and the page feed do
  // to the field.
  const std::string voice = context.pending_voice_text;
  const ScriptFrame* waiting = context.current_frame;
  KeyWaitRun(context);
  if (context.current_frame != waiting) {
    if (held) window.drawing_held = 1;
    return false;
  }
  TextPageFeed(context, &context.text_window_layer_number, 1);
  layer.cursorX = layer.textArea.left;
  layer.cursorY = layer.textArea.top;
  layer.pageFull = 0;
  // The voice also belongs to the text that goes on on the new page.
  if (!voice.empty()) context.pending_voice_text = voice;
  WindowUpdateLocked(window);
  if (held) window.drawing_held = 1;
  return true;
}

// Whether the text has nothing left at the position (a position past its end counts as the end).
bool TextAtEnd(const char* text, int32_t position) {
  // Null counts as finished, so a pair without text never keeps the statement running.
  return text == nullptr || position < 0 || size_t(position) >= std::strlen(text);
}

// Swaps the layer's text colour for the already-read colour during one output call and puts it
// back, so the layer's own setting outlives the statement. A missing layer has no colour to swap.
size_t OutputOne(ScriptContext& context, GraphicLayer* layer, const char* text) {
  if (layer == nullptr || g_statement.already_colour == 0) {
    return TextCharOutput(layer, text, context);
  }
  const uint32_t colour = layer->textColour;
  layer->textColour = uint32_t(SystemEnvironmentGet().already_read_text_color);
  const size_t used = TextCharOutput(layer, text, context);
  layer->textColour = colour;
  return used;
}

// Moves the cursor so that the text, measured without its tags, sits in the middle of the space
// between the cursor and the right edge of the text area. With the cursor at 20, the edge at 420
// and a width of 100, x becomes 20 + (420 - 20 - 100) / 2 = 170.
void Centre(GraphicLayer* layer, const char* text) {
  if (text == nullptr) return;
  if (layer == nullptr) {
    MessageBoxShow("No Graphic Layer",
                   std::string("String Output Graphic Layer Not Found\n\nCommand   :StrOutNWC()\n"
                               "OutputText:") +
                       text,
                   MessageBoxButtons::Ok, MessageBoxIcon::Warning);
    return;
  }
  FontExtent size;
  // A failed measurement counts as zero width, so the text then starts at the middle.
  if (!TextExtentGet(TextFontOrFirst(layer->fontSlot), TextTagsStrip(text), size)) size = {};
  const int32_t x = layer->cursorX + (layer->textArea.right - layer->cursorX - size.cx) / 2;
  layer->cursorX = layer->prevCursorX = x;
}

// Reads the arguments as StrOutRun does: one is text for the current text window, otherwise they
// are pairs of layer and text. An odd last argument is ignored, as 5 / 2 gives 2 pairs.
void StatementCentre(ScriptContext& context, ScriptArguments arguments) {
  if (arguments.size() == 1) {
    Centre(ContextLayerFind(context, context.text_window_layer_number), arguments[0].TextGet());
    return;
  }
  const size_t pairs = std::min<size_t>(arguments.size() / 2, kScriptOutputPositionCount);
  for (size_t i = 0; i < pairs; ++i) {
    Centre(ContextLayerFind(context, arguments[2 * i].IntegerGet()),
           arguments[2 * i + 1].TextGet());
  }
}

void StatementBegin(ScriptContext& context, GameWindow& window, int32_t speed) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  g_statement.own_hold = 0;
  const bool at_once = WaitSkipCheck(context) || speed == 0 ||
                       (context.read_mark != 0 && context.already_no_wait == 1);
  // A hold already in force belongs to whoever set it, so it is neither taken over here nor ended
  // with the statement.
  if (at_once && window.drawing_held == 0) {
    window.drawing_held = 1;
    g_statement.own_hold = 1;
  }
  g_statement.wheel_noted = window.wheel_count;
  g_statement.already_colour =
      context.read_mark != 0 && environment.already_read_text_color != kNoAlreadyReadColour;
}

// Sleeps for the text speed in slices, so that neither a request nor the reader's click is kept
// waiting.
void TextSpeedSleep(ScriptContext& context, int32_t speed) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  for (int32_t left = speed;
       left > 0 && !SystemRequestPending(environment) && !WaitSkipCheck(context);) {
    // A speed of 25 ms is slept as 10, 10 and 5, with both checks made before each slice.
    const uint32_t slice = std::min<uint32_t>(uint32_t(left), kClickPollMs);
    Sleep(slice);
    left -= int32_t(slice);
  }
}

// Advances each text by one character or tag and returns. With two pairs of 3 and 5 single-byte
// characters, the first three calls print into both layers, the next two only into the second, and
// the fifth finds everything out. Nothing here sets the positions back to 0, and the first-call
// test relies on them being 0 when a statement starts.
std::unique_ptr<ScriptValue> StrOutRun(ScriptContext& context, ScriptArguments arguments,
                                       bool at_once, bool centre) {
  ScriptFrame* frame = context.current_frame;
  if (frame == nullptr) return nullptr;
  GameWindow& window = GameWindowGet();
  SystemEnvironment& environment = SystemEnvironmentGet();
  std::array<int32_t, kScriptOutputPositionCount>& positions = frame->output_positions;
  // Loaded once per call, so the tests below agree on one speed even if the setting changes
  // meanwhile; the next call picks the change up.
  const int32_t speed = at_once ? 0 : environment.text_speed.load();

  // Every position is 0 only at a statement's first call: each later call has consumed bytes.
  if (std::all_of(positions.begin(), positions.end(), [](int32_t p) { return p == 0; })) {
    if (centre) StatementCentre(context, arguments);
    StatementBegin(context, window, speed);
  }

  bool finished = true;
  if (arguments.size() == 1) {
    const char* text = arguments[0].TextGet();
    if (!TextAtEnd(text, positions[0])) {
      // A page wait that started a script consumes 0 bytes, so the same character is tried again
      // at the next call.
      positions[0] += int32_t(OutputOne(context, context.text_window_layer, text + positions[0]));
      finished = TextAtEnd(text, positions[0]);
    }
  } else {
    const size_t pairs = std::min<size_t>(arguments.size() / 2, kScriptOutputPositionCount);
    for (size_t i = 0; i < pairs; ++i) {
      const char* text = arguments[2 * i + 1].TextGet();
      // A text that is already out is passed over without touching "finished"; only one with
      // something left keeps the statement going.
      if (TextAtEnd(text, positions[i])) continue;
      GraphicLayer* layer = ContextLayerFind(context, arguments[2 * i].IntegerGet());
      positions[i] += int32_t(OutputOne(context, layer, text + positions[i]));
      if (!TextAtEnd(text, positions[i])) finished = false;
    }
  }

  // The statement's own hold lasts until every text is out, so that the texts appear together.
  if (finished && g_statement.own_hold != 0) {
    window.drawing_held = 0;
    FrameWait(FrameClockGet());
  }
  // The hold is tested besides the speed because already-read text shown without a wait can have a
  // speed other than 0.
  if (!WaitSkipCheck(context) && speed != 0 && g_statement.own_hold == 0) {
    WindowUpdateLocked(window);
    TextSpeedSleep(context, speed);
    // A wheel step counts as a decide press, which brings the rest of the line at once.
    if (window.wheel_count != g_statement.wheel_noted) {
      g_statement.wheel_noted = window.wheel_count;
      window.decide_key.count.fetch_add(1);
    }
  }
  // Added once per call, also when nothing was slept, and once for all pairs together.
  environment.auto_mode_char_wait_sum += environment.auto_mode_char_wait;
  return nullptr;
}

}  // namespace

// Draws small text above base text that has already been printed: the tag follows the characters
// it belongs to, and its first number says how many cells to reach back. The cursor ends where it
// began.
size_t TextRubyMarkupDraw(GraphicLayer& layer, const char* text, ScriptContext&) {
  if (!TagAt(text, kRubyTag)) return 0;
  const TextTag tag = TagRead(text, kRubyTag.size());
  const size_t comma = tag.parameter.find(',');
  // Without a comma there is no ruby text, so nothing is drawn.
  if (comma == std::string::npos) return tag.length;
  const int32_t cells = NumberParse(tag.parameter.substr(0, comma));
  const std::string ruby = tag.parameter.substr(comma + 1);
  // An unavailable ruby font falls back to slot 0.
  const int32_t ruby_slot = TextFontGet(SystemEnvironmentGet().ruby_font) != nullptr
                                ? SystemEnvironmentGet().ruby_font
                                : 0;
  FontExtent size;
  if (!TextExtentGet(TextFontOrFirst(ruby_slot), ruby, size)) return tag.length;
  const TextFont& base = TextFontOrFirst(layer.fontSlot);
  const int32_t cell = base.cellWidth != 0 ? base.cellWidth : base.lineHeight;

  const int32_t x = layer.cursorX, y = layer.cursorY;
  const int32_t prev_x = layer.prevCursorX, prev_y = layer.prevCursorY;
  // A ruby that wraps must not make the page full under its base text.
  const uint8_t page_full = layer.pageFull;
  // Centres the ruby over the cells before the cursor. With x at 200, 2 cells of 24 and a ruby 30
  // wide, it starts at 200 - 24 - 15 = 161, so its middle and that of the base text are both at
  // 176. The product is taken in 64 bits because the cell count comes from the script.
  layer.cursorX = x - int32_t(int64_t(cell) * cells / 2) - size.cx / 2;
  layer.cursorY = y - size.cy;
  for (const char* p = ruby.c_str(); *p != '\0'; p += Cp932CharLength(p)) {
    TextCharPutFont(layer, p, ruby_slot);
  }
  layer.cursorX = x;
  layer.cursorY = y;
  layer.prevCursorX = prev_x;
  layer.prevCursorY = prev_y;
  layer.pageFull = page_full;
  return tag.length;
}

// Keeps the next characters on one line by breaking the line before them if they would reach the
// right edge. With the cursor at 380, the edge at 420 and characters 24 wide, a count of 2 gives
// 428 and breaks, while a count of 1 gives 404 and stays.
size_t TextKeepTogetherMarkup(GraphicLayer& layer, const char* text, ScriptContext&) {
  if (!TagAt(text, kKeepTogetherTag)) return 0;
  const TextTag tag = TagRead(text, kKeepTogetherTag.size());
  const int32_t count = NumberParse(tag.parameter);
  FontExtent size;
  if (count > 0) {
    const char* rest = text + tag.length;
    size_t bytes = 0;
    for (int32_t i = 0; i < count && rest[bytes] != '\0'; ++i) {
      const size_t step = Cp932CharLength(rest + bytes);
      // Stops ahead of a character that would pass the limit, so the measured piece never ends in
      // half a double-byte character.
      if (bytes + step > kTextTagParameterMax) break;
      bytes += step;
    }
    if (!TextExtentGet(TextFontOrFirst(layer.fontSlot), std::string_view(rest, bytes), size))
      size = {};
  }
  if (layer.cursorX + size.cx >= layer.textArea.right) TextLF(layer);
  return tag.length;
}

size_t TextGraphicFontMarkup(GraphicLayer& layer, const char* text, ScriptContext&) {
  if (!TagAt(text, kGraphicFontTag)) return 0;
  const TextTag tag = TagRead(text, kGraphicFontTag.size());
  // A tag that breaks off right after its parenthesis, "@gf(", is 4 bytes long and is consumed
  // without a glyph.
  if (tag.length <= kGraphicFontTagBare) return tag.length;
  const int32_t glyph = NumberParse(tag.parameter);
  if (glyph >= 0) TextGraphicFontPut(layer, glyph);
  return tag.length;
}

// A return of 0 for text that has something left means that the page wait started a script and the
// character is still to be put. The caller must then keep its position.
size_t TextCharOutput(GraphicLayer* layer, const char* text, ScriptContext& context) {
  if (layer == nullptr) return std::strlen(text);
  if (*text == '\0') return 0;
  // Asked before the page feed and the output, since both change the layer it looks at.
  const bool hangs = TextLineHeadHang(*layer, text, SystemEnvironmentGet().line_head_characters);
  if (layer->pageFull != 0 && !PageFeedForLayer(context, *layer)) return 0;

  size_t used = 0;
  // No tag name is the beginning of another, so the order of these tests does not matter.
  if (StartsWith(text, kRubyTag)) {
    used = TextRubyMarkupDraw(*layer, text, context);
  } else if (StartsWith(text, kKeepTogetherTag)) {
    used = TextKeepTogetherMarkup(*layer, text, context);
  } else if (StartsWith(text, kGraphicFontTag)) {
    used = TextGraphicFontMarkup(*layer, text, context);
  }
  // A tag name without its "(" prints as characters, so the statement goes on.
  if (used == 0) {
    TextCharPutDefault(*layer, text);
    used = Cp932CharLength(text);
  }
  // What is to be dropped after a hanging character is counted as consumed, so it is skipped and
  // not printed.
  if (hangs) used += TextHangDroppedLength(text + used);
  return used;
}

void TextPageFeed(ScriptContext& context, const int32_t* layer_numbers, size_t count) {
  const SystemEnvironment& environment = SystemEnvironmentGet();
  // Recorded before the sprites are cleared, while the page's text still stands in the layers.
  HistoryEntryRecord(context, environment.default_text_window_group_count,
                     environment.default_text_window_group.data());
  if (context.layer_manager != nullptr) {
    if (layer_numbers == nullptr) {
      for (GraphicLayer* layer = context.layer_manager->first; layer != nullptr;
           layer = layer->next) {
        TextSpritesClear(*layer);
      }
    } else {
      for (size_t i = 0; i < count; ++i) {
        GraphicLayer* layer = ContextLayerFind(context, layer_numbers[i]);
        if (layer != nullptr) TextSpritesClear(*layer);
      }
    }
  }
  // While the reader is skipping, the emptied page is not presented.
  if (!WaitSkipCheck(context)) WindowUpdateLocked(GameWindowGet());
}

std::unique_ptr<ScriptValue> CommandStrOut(ScriptContext& context, ScriptArguments arguments) {
  return StrOutRun(context, arguments, false, false);
}

// Runs with speed 0, so the statement takes the drawing hold, unless one is in force, and does not
// sleep between characters.
std::unique_ptr<ScriptValue> CommandStrOutNW(ScriptContext& context, ScriptArguments arguments) {
  return StrOutRun(context, arguments, true, false);
}

// As CommandStrOutNW, with the cursor of each layer moved for centring before the first character.
std::unique_ptr<ScriptValue> CommandStrOutNWC(ScriptContext& context, ScriptArguments arguments) {
  return StrOutRun(context, arguments, true, true);
}

// Breaks the line in the current text window, or in the layer given; a number without a layer is
// ignored.
std::unique_ptr<ScriptValue> CommandLF(ScriptContext& context, ScriptArguments arguments) {
  const int32_t number =
      arguments.empty() ? context.text_window_layer_number : arguments[0].IntegerGet();
  GraphicLayer* layer = ContextLayerFind(context, number);
  if (layer != nullptr) TextLF(*layer);
  return nullptr;
}

std::unique_ptr<ScriptValue> CommandPF(ScriptContext& context, ScriptArguments arguments) {
  // The null list is what tells TextPageFeed to clear every layer, so the call without arguments
  // is handled apart from a list.
  if (arguments.empty()) {
    TextPageFeed(context, nullptr, 0);
    return nullptr;
  }
  std::vector<int32_t> numbers;
  numbers.reserve(arguments.size());
  for (const ScriptArgument& argument : arguments) numbers.push_back(argument.IntegerGet());
  TextPageFeed(context, numbers.data(), numbers.size());
  return nullptr;
}

}  // namespace tarn
