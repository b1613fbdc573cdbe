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
  if (!tarn::ScriptCompileInPlace(read.data, script)) {
    std::fprintf(stderr, "tarn-compile: %s did not compile\n", paths[0].c_str());
    return 1;
  }
  if (list) std::fputs(tarn::Cp932ToUtf8(tarn::ScriptListingWrite(script)).c_str(), stdout);
  if (list && paths.size() == 1) return 0;
  std::string output = paths.size() == 2 ? paths[1] : DefaultOutput(paths[0]);
  if (int error = tarn::FileWriteAtomicHostPath(output, tarn::CompiledScriptFileWrite(script));
      error != 0) {
    std::fprintf(stderr, "tarn-compile: cannot write %s: %s\n", output.c_str(),
                 std::strerror(error));
    return 1;
  }
  return 0;
}
