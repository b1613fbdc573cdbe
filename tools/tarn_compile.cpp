// tarn-compile: compiles a script text file into a ".tns" file; with --list it prints the
// code words and the token table instead (or besides, when an output file is named).
//
//   tarn-compile [--list] INPUT [OUTPUT]
//
// Without OUTPUT and without --list the file is written beside INPUT with the extension
// ".tns". Compiler boxes go to stderr and take their answers from TARN_MESSAGEBOX.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "platform/file_io.h"
#include "script/compiled_script.h"
#include "script/compiled_script_file.h"
#include "script/script_compiler.h"
#include "script/script_compiler_listing.h"

namespace {

constexpr const char* kUsage = "usage: tarn-compile [--list] INPUT [OUTPUT]\n";

void PutU16(std::vector<uint8_t>& out, size_t at, uint16_t value) {
  out[at] = static_cast<uint8_t>(value);
  out[at + 1] = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value) {
  out.resize(out.size() + 4);
  PutU32(out, out.size() - 4, value);
}

// Header, then code words, tokens and the pool, unscrambled.
std::vector<uint8_t> TnsWrite(const tarn::CompiledScript& script) {
  std::vector<uint8_t> out(tarn::kCompiledScriptHeaderMax, 0);
  std::memcpy(out.data(), "TNS", 3);
  PutU16(out, tarn::kTnsScrambledOffset, 0);
  PutU32(out, tarn::kTnsHeaderSizeOffset, tarn::kCompiledScriptHeaderMax);
  PutU32(out, tarn::kTnsCodeOffset, static_cast<uint32_t>(out.size()));
  PutU32(out, tarn::kTnsCodeCountOffset, static_cast<uint32_t>(script.code.size()));
  for (uint32_t word : script.code) AppendU32(out, word);
  PutU32(out, tarn::kTnsTokenOffset, static_cast<uint32_t>(out.size()));
  PutU32(out, tarn::kTnsTokenCountOffset, static_cast<uint32_t>(script.tokens.size()));
  for (const tarn::ScriptToken& token : script.tokens) {
    AppendU32(out, static_cast<uint32_t>(token.kind));
    AppendU32(out, token.name);
    AppendU32(out, token.value);
    AppendU32(out, token.extra);
  }
  PutU32(out, tarn::kTnsPoolOffset, static_cast<uint32_t>(out.size()));
  PutU32(out, tarn::kTnsPoolSizeOffset, static_cast<uint32_t>(script.pool.size()));
  out.insert(out.end(), script.pool.begin(), script.pool.end());
  PutU32(out, tarn::kTnsValueCellCountOffset, static_cast<uint32_t>(script.value_cell_count));
  return out;
}

std::string DefaultOutput(const std::string& input) {
  size_t slash = input.find_last_of('/');
  size_t dot = input.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = input.size();
  return input.substr(0, dot) + ".tns";
}

}  // namespace

int main(int argc, char** argv) {
  bool list = false;
  std::vector<std::string> paths;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--list") == 0) {
      list = true;
    } else {
      paths.emplace_back(argv[i]);
    }
  }
  if (paths.empty() || paths.size() > 2) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  tarn::FileReadResult read = tarn::FileReadHostPath(paths[0]);
  if (!read.ok) {
    std::fprintf(stderr, "tarn-compile: cannot read %s: %s\n", paths[0].c_str(),
                 std::strerror(read.error));
    return 1;
  }
  tarn::CompiledScript script;
  if (!tarn::ScriptCompile(read.data, script)) {
    std::fprintf(stderr, "tarn-compile: %s did not compile\n", paths[0].c_str());
    return 1;
  }
  if (list) std::fputs(tarn::Cp932ToUtf8(tarn::ScriptListingWrite(script)).c_str(), stdout);
  if (list && paths.size() == 1) return 0;
  std::string output = paths.size() == 2 ? paths[1] : DefaultOutput(paths[0]);
  if (int error = tarn::FileWriteAtomicHostPath(output, TnsWrite(script)); error != 0) {
    std::fprintf(stderr, "tarn-compile: cannot write %s: %s\n", output.c_str(),
                 std::strerror(error));
    return 1;
  }
  return 0;
}
