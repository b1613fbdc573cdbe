#pragma once

// Normalisation of checked script text, in place, so that the statement compiler sees one line
// of words separated by single blanks.

#include <cstddef>
#include <span>

namespace tarn {

// Ends the text at its first NUL, drops comments outside strings and turns each run of CR, LF,
// tab and blank outside strings into one blank; strings stay as written. Returns the new length.
size_t ScriptTextNormalise(std::span<char> text);

}  // namespace tarn
