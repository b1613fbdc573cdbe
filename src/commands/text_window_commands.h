#pragma once

// Text windows, fonts and colours.

#include <cstdint>

namespace tarn {

struct ScriptContext;

// Makes the layer of that number the context's text window.
bool TextWindowSelect(ScriptContext& context, int32_t layer_number);

}  // namespace tarn
