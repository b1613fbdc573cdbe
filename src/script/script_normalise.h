#pragma once

// Normalisation of checked script text, in place, so that the statement compiler sees one line
// of words separated by single blanks. The text ends at its first NUL afterwards.

#include <string>

namespace tarn {

// Drops comments and turns CR, LF and tab into blanks, outside strings.
void ScriptCommentStrip(std::string& text);
// Shrinks each run of blanks outside strings to one blank.
void ScriptBlankCollapse(std::string& text);

}  // namespace tarn
