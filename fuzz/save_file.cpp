#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/sync.h"
#include "savedata/save_data.h"
#include "script/script_context.h"
#include "shell/system_environment.h"

namespace {

constexpr const char* kName = "fuzz.sav";

// The file a parsed save writes once it is applied to the context.
std::vector<uint8_t> Rewritten(tarn::ScriptContext& context, const tarn::SaveFile& file) {
  tarn::SaveDataRead(kName, context, file);
  return tarn::SaveDataBuild(kName, context, file.comment1.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Loads delete and restore slot 0: they happen in a folder of their own.
  const auto folder =
      std::filesystem::temp_directory_path() / ("tarn-fuzz-save-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  tarn::SystemEnvironmentInitialize(tarn::SystemEnvironmentGet(), nullptr);
  tarn::TickCountFreeze(100000);
  return 0;
}

// Any bytes as a save file: what parses is applied and written again; that file parses, and
// applying and writing it once more gives the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarn::ScriptContext context;
  const auto parsed = tarn::SaveDataParse(std::vector<uint8_t>(data, data + size));
  if (parsed == nullptr) return 0;
  const std::vector<uint8_t> written = Rewritten(context, *parsed);
  const auto reparsed = tarn::SaveDataParse(written);
  if (reparsed == nullptr) abort();
  if (Rewritten(context, *reparsed) != written) abort();
  return 0;
}
