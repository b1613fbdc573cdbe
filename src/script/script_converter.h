#pragma once

// The optional converter library "Text2tns.so" in the game folder, which may turn a script
// file into script text before it is compiled.
//
// It exports, with C linkage:
//   uint8_t ScriptPreConvert(const char* script_name, const uint8_t* data, uint32_t size,
//                            uint32_t reserved, void** handle);
// called with reserved 0 and *handle null. To hand back converted text it returns 1 and sets
// *handle to a block from malloc that begins with the text's byte count as a little-endian
// u32, followed by the text. The engine frees any block it is handed with free().

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarn {

inline constexpr char kScriptConverterFileName[] = "Text2tns.so";

// Loads the library when it exists and none is loaded; GameThread start-up.
void ScriptConverterLoad();
// GameThread end.
void ScriptConverterUnload();

// Replaces the data by the converter's text when it gives one; else leaves it.
void ScriptPreConvertRun(std::string_view script_name, std::vector<uint8_t>& data);

}  // namespace tarn
