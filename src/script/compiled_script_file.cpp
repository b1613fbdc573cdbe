#include "script/compiled_script_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include "shell/byte_reader.h"

namespace tarn {

namespace {

// The bytes of one section; false when it reaches past the file (in 64 bits, so that no
// offset and count wrap around) or its count would not fit an i32.
bool SectionGet(std::span<const uint8_t> file, uint32_t offset, uint32_t count, uint32_t width,
                std::span<const uint8_t>& out) {
  const uint64_t length = static_cast<uint64_t>(count) * width;
  if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) return false;
  if (length == 0) {
    out = {};
    return true;
  }
  if (static_cast<uint64_t>(offset) + length > file.size()) return false;
  out = file.subspan(offset, static_cast<size_t>(length));
  return true;
}

}  // namespace

bool CompiledScriptFileCheck(std::span<const uint8_t> file) {
  return file.size() >= 3 && file[0] == 'T' && file[1] == 'N' && file[2] == 'S';
}

bool CompiledScriptFileRead(std::span<const uint8_t> file, CompiledScript& out) {
  out = CompiledScript{};
  if (!CompiledScriptFileCheck(file)) return false;

  // A header shorter than 48 bytes leaves the later fields 0. A file cut inside the header it
  // declares is broken, not a script without code.
  std::array<uint8_t, kCompiledScriptHeaderMax> header{};
  if (file.size() < kTnsHeaderSizeOffset + 4) return false;
  const uint64_t size =
      std::min<uint64_t>(LittleEndianU32(file, kTnsHeaderSizeOffset), kCompiledScriptHeaderMax);
  if (size > file.size()) return false;
  std::memcpy(header.data(), file.data(), static_cast<size_t>(size));
  const std::span<const uint8_t> h(header);
  const bool scrambled = LittleEndianU16(h, kTnsScrambledOffset) == 1;
  const uint32_t code_count = LittleEndianU32(h, kTnsCodeCountOffset);
  const uint32_t token_count = LittleEndianU32(h, kTnsTokenCountOffset);
  const uint32_t pool_size = LittleEndianU32(h, kTnsPoolSizeOffset);
  const uint32_t value_cell_count = LittleEndianU32(h, kTnsValueCellCountOffset);

  if (!CompiledScriptSectionsRead(
          file,
          {LittleEndianU32(h, kTnsCodeOffset), code_count, LittleEndianU32(h, kTnsTokenOffset),
           token_count, LittleEndianU32(h, kTnsPoolOffset), pool_size, value_cell_count},
          out)) {
    return false;
  }
  if (scrambled) {
    for (uint8_t& byte : out.pool) byte ^= kCompiledScriptPoolScramble;
  }
  return true;
}

bool CompiledScriptSectionsRead(std::span<const uint8_t> file, const CompiledScriptSections& at,
                                CompiledScript& out) {
  out = CompiledScript{};
  std::span<const uint8_t> code, tokens, pool;
  if (!SectionGet(file, at.code_offset, at.code_count, 4, code) ||
      !SectionGet(file, at.token_offset, at.token_count, kScriptTokenSize, tokens) ||
      !SectionGet(file, at.pool_offset, at.pool_size, 1, pool)) {
    return false;
  }
  // Each value-cell token names one cell, so more cells than tokens is a lying header (and
  // would have the engine allocate whatever the header claims).
  if (at.value_cell_count > at.token_count) return false;

  CompiledScript script;
  script.code.resize(at.code_count);
  for (uint32_t i = 0; i < at.code_count; ++i) {
    script.code[i] = LittleEndianU32(code, size_t{i} * 4);
  }
  script.tokens.resize(at.token_count);
  for (uint32_t i = 0; i < at.token_count; ++i) {
    const size_t offset = size_t{i} * kScriptTokenSize;
    ScriptToken& token = script.tokens[i];
    token.kind = static_cast<ScriptTokenKind>(LittleEndianU32(tokens, offset));
    token.name = LittleEndianU32(tokens, offset + 4);
    token.value = LittleEndianU32(tokens, offset + 8);
    // The cached command row is never taken from a file.
    token.extra = token.kind == ScriptTokenKind::Command ? 0 : LittleEndianU32(tokens, offset + 12);
  }
  script.pool.assign(pool.begin(), pool.end());
  script.value_cell_count = static_cast<int32_t>(at.value_cell_count);
  out = std::move(script);
  return true;
}

std::vector<uint8_t> CompiledScriptFileWrite(const CompiledScript& script, bool scrambled,
                                             uint32_t header_size) {
  const uint32_t code_offset = std::max(header_size, kCompiledScriptHeaderMax);
  const auto token_offset = code_offset + static_cast<uint32_t>(script.code.size() * 4);
  const auto pool_offset =
      token_offset + static_cast<uint32_t>(script.tokens.size() * kScriptTokenSize);
  std::vector<uint8_t> bytes(code_offset, 0);
  // The whole file at once: doubling would hold up to twice it, and copy it on the way.
  bytes.reserve(size_t{pool_offset} + script.pool.size());
  std::copy_n("TNS", 3, bytes.begin());
  LittleEndianPutU16(bytes, kTnsScrambledOffset, scrambled ? 1 : 0);
  LittleEndianPutU32(bytes, kTnsHeaderSizeOffset, header_size);
  LittleEndianPutU32(bytes, kTnsCodeOffset, code_offset);
  LittleEndianPutU32(bytes, kTnsCodeCountOffset, static_cast<uint32_t>(script.code.size()));
  LittleEndianPutU32(bytes, kTnsTokenOffset, token_offset);
  LittleEndianPutU32(bytes, kTnsTokenCountOffset, static_cast<uint32_t>(script.tokens.size()));
  LittleEndianPutU32(bytes, kTnsPoolOffset, pool_offset);
  LittleEndianPutU32(bytes, kTnsPoolSizeOffset, static_cast<uint32_t>(script.pool.size()));
  LittleEndianPutU32(bytes, kTnsValueCellCountOffset,
                     static_cast<uint32_t>(script.value_cell_count));
  for (uint32_t word : script.code) LittleEndianAppendU32(bytes, word);
  for (const ScriptToken& token : script.tokens) {
    for (uint32_t field :
         {static_cast<uint32_t>(token.kind), token.name, token.value, token.extra}) {
      LittleEndianAppendU32(bytes, field);
    }
  }
  for (uint8_t byte : script.pool) {
    bytes.push_back(scrambled ? static_cast<uint8_t>(byte ^ kCompiledScriptPoolScramble) : byte);
  }
  return bytes;
}

}  // namespace tarn
