/*
 * Applies a parsed save to a context kept for the whole process and runs the script frames it
 * restores. Start-up replaces every command handler with a counting one, so the run exercises the
 * executor rather than the commands. The counter asks to quit through the global environment once
 * the budget is used up.
 */
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "graphics/graphic_layer_manager.h"
#include "platform/sync.h"
#include "savedata/save_data.h"
#include "script/command_table.h"
#include "script/script_context.h"
#include "script/script_executor.h"
#include "shell/system_environment.h"

namespace {

constexpr int kInstructionBudget = 2000;
int commands_run = 0;

// Every command is a stand-in that does nothing, and the run ends after the budget.
std::unique_ptr<tarn::ScriptValue> StandIn(tarn::ScriptContext&, tarn::ScriptArguments) {
  // The 2000th command raises the request, and any later one raises it again.
  if (++commands_run >= kInstructionBudget) tarn::SystemEnvironmentGet().quit_request = 1;
  return nullptr;
}

// Called before a run so that old requests do not affect it, and after it so that none remain.
void RequestsClear() {
  tarn::SystemEnvironment& environment = tarn::SystemEnvironmentGet();
  environment.quit_request = 0;
  environment.load_request = 0;
  environment.restart_request = 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("tarn-fuzz-load-run-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  tarn::SystemEnvironmentInitialize(tarn::SystemEnvironmentGet(), nullptr);
  tarn::TickCountFreeze(100000);
  // Static, so the overrides last for the process instead of ending with this function.
  static std::vector<std::unique_ptr<tarn::CommandHandlerOverride>> overrides;
  for (int32_t row = 0; row < tarn::kCommandCount; ++row) {
    overrides.push_back(
        std::make_unique<tarn::CommandHandlerOverride>(tarn::CommandTable()[row].name, StandIn));
  }
  return 0;
}

// Any bytes that parse as a save file: applied to a headless context with a layer manager, and
// the restored frames run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static tarn::ScriptContext context;
  static tarn::GraphicLayerManager manager;
  context.layer_manager = &manager;
  const auto file = tarn::SaveDataParse(std::vector<uint8_t>(data, data + size));
  if (file == nullptr) return 0;
  tarn::SaveDataRead("fuzz.sav", context, *file);
  // Comes after the save is applied, so a request raised by applying it is dropped too.
  RequestsClear();
  commands_run = 0;
  tarn::ScriptFrameListRun(context);
  // The context is reused, so frames left when the run stops early must not reach the next input.
  tarn::ScriptContextFramesClear(context);
  RequestsClear();
  return 0;
}
