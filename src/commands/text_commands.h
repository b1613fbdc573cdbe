#pragma once

// Message text output: each call of a StrOut handler puts one character or one in-text tag of
// each of its texts into its layer, then (unless the text is shown at once) presents and sleeps
// for the text speed; the executor calls it again until every text is out. A full page waits
// for a click and feeds the page.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "script/script_argument.h"
#include "script/script_value.h"

namespace tarn {

struct ScriptContext;
class GraphicLayer;

// A tag's parameter text was a 256-byte buffer.
inline constexpr size_t kTextTagParameterMax = 255;

// Puts the character or tag at the start of the text into the layer; the bytes consumed. No
// layer: the whole text is consumed without output.
size_t TextCharOutput(GraphicLayer* layer, const char* text, ScriptContext& context);
// The bytes of the tag at the start of the text, 0 when the text does not begin with the tag
// and its opening parenthesis.
size_t TextRubyMarkupDraw(GraphicLayer& layer, const char* text, ScriptContext& context);
size_t TextKeepTogetherMarkup(GraphicLayer& layer, const char* text, ScriptContext& context);
size_t TextGraphicFontMarkup(GraphicLayer& layer, const char* text, ScriptContext& context);

// The page feed of PF over the listed layers (null: every layer): records the page into the
// history, clears the text, presents.
void TextPageFeed(ScriptContext& context, const int32_t* layer_numbers, size_t count);

std::unique_ptr<ScriptValue> CommandStrOut(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandStrOutNW(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandStrOutNWC(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandLF(ScriptContext& context, ScriptArguments arguments);
std::unique_ptr<ScriptValue> CommandPF(ScriptContext& context, ScriptArguments arguments);

}  // namespace tarn
