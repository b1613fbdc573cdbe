#pragma once

// Script files: a compiled ".tns" file or script text, from the archives or the game folder.

#include <string_view>

namespace tarn {

struct ScriptContext;
struct ScriptFrame;

// Fills an empty frame from the named script file. False when the file could not be read (after
// the "File Access Error" box), when a compiled file is broken or when the text did not compile
// (after the "Script Convert Error" box); the frame then has no code.
bool ScriptFileLoad(ScriptFrame& frame, std::string_view script_name);

// Pushes a frame and loads the script into it; true whatever the load gave (a frame without
// code ends at once).
bool ScriptFileCall(ScriptContext& context, std::string_view script_name);

}  // namespace tarn
