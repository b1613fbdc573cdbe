#pragma once

// The checks over raw script text that run before anything is compiled. Each shows its boxes
// for what it finds and returns true when the text passed.

#include <string>
#include <string_view>

namespace tarn {

// A string still open at the end of a line or of the text (Retry/Cancel per finding).
bool ScriptQuotationCheck(std::string_view text);
// Unequal numbers of ( and ), strings included (one OK box at the end).
bool ScriptParenthesisCheck(std::string_view text);
// A [ not directly after Flag, GlobalFlag, String or GlobalString, and unequal numbers of [ and ]
// outside strings (OK boxes).
bool ScriptSquareBracketCheck(std::string_view text);
// Unequal numbers of { and }, strings included (one OK box at the end).
bool ScriptBraceCheck(std::string_view text);
// An arithmetic or comparison symbol followed by one that may not follow it (Retry/Cancel).
bool ScriptCalculationSymbolCheck(std::string_view text);
// A full-width space outside strings and comments (Retry/Cancel).
bool ScriptDoubleByteSpaceCheck(std::string_view text);

// Whether all six pass with nothing to report: one walk over the text, no boxes.
bool ScriptSourceClean(std::string_view text);
// All six in order, stopping at the first that fails; a clean text takes the one walk only.
bool ScriptSourceCheck(std::string_view text);

}  // namespace tarn
