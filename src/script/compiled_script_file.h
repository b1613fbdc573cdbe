#pragma once

// The compiled script file (".tns"): a header of up to 48 bytes after the magic "TNS", then the
// code words, the token table and the data pool at the offsets the header gives. The engine
// only reads such files; the compile tool and the tests write them.

#include <cstdint>
#include <span>
#include <vector>

#include "script/compiled_script.h"

namespace tarn {

inline constexpr uint32_t kCompiledScriptHeaderMax = 48;
// Every byte of a scrambled pool is stored exclusive-or this value.
inline constexpr uint8_t kCompiledScriptPoolScramble = 0x5A;

// Header field offsets.
inline constexpr uint32_t kTnsScrambledOffset = 6;
inline constexpr uint32_t kTnsHeaderSizeOffset = 8;
inline constexpr uint32_t kTnsCodeOffset = 16;
inline constexpr uint32_t kTnsCodeCountOffset = 20;
inline constexpr uint32_t kTnsTokenOffset = 24;
inline constexpr uint32_t kTnsTokenCountOffset = 28;
inline constexpr uint32_t kTnsPoolOffset = 32;
inline constexpr uint32_t kTnsPoolSizeOffset = 36;
inline constexpr uint32_t kTnsValueCellCountOffset = 40;

// Whether the data begins with the magic "TNS".
bool CompiledScriptFileCheck(std::span<const uint8_t> file);

// Reads a compiled script file. False when a section reaches past the end of the file or a
// count cannot be right; `out` is then empty. Command tokens lose their cached table index.
bool CompiledScriptFileRead(std::span<const uint8_t> file, CompiledScript& out);

// The file of a compiled script: the header (its size field `header_size`, the sections after
// at least 48 bytes), the code words, the tokens and the pool, scrambled when asked.
std::vector<uint8_t> CompiledScriptFileWrite(const CompiledScript& script, bool scrambled = false,
                                             uint32_t header_size = kCompiledScriptHeaderMax);

// Where the code words, the token table and the pool of a script lie in a file.
struct CompiledScriptSections {
  uint32_t code_offset = 0;
  uint32_t code_count = 0;
  uint32_t token_offset = 0;
  uint32_t token_count = 0;
  uint32_t pool_offset = 0;
  uint32_t pool_size = 0;
  uint32_t value_cell_count = 0;
};
// The checks and the copy of a ".tns" load, for any file that holds a script's sections (save
// files do): false when a section leaves the file or a count cannot be right.
bool CompiledScriptSectionsRead(std::span<const uint8_t> file, const CompiledScriptSections& at,
                                CompiledScript& out);

}  // namespace tarn
