#pragma once

// A readable listing of a compiled script, for the developer tool and the compiler's tests:
//   code                        then one instruction per line: index, then its words
//   tokens                      then one row per token: index, kind, name, value, extra
//   cells<TAB>count
// Fields are tab-separated; names and texts stay CP932 with tab, CR and LF escaped. The value
// column shows what the token holds (a Word's slot, a literal's number or text, a cell's index);
// the extra column of an element shows the token of its index as #N.

#include <string>

#include "script/compiled_script.h"

namespace tarn {

std::string ScriptListingWrite(const CompiledScript& script);

}  // namespace tarn
