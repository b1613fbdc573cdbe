/*
 * Applies any text as settings to one environment kept for the whole process, which goes through
 * its initialiser again before each input, then checks the resulting window size, cursor names and
 * save folder against their limits.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "shell/configuration.h"

// Any text as "default.ini". Boxes answer Cancel, so no folder is ever made.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("TARN_MESSAGEBOX", "", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto environment = std::make_unique<tarn::SystemEnvironment>();
  tarn::SystemEnvironmentInitialize(*environment, nullptr);
  tarn::ConfigurationApply(*environment,
                           std::string_view(reinterpret_cast<const char*>(data), size));
  // Both ends are allowed: 1 and 16384 pass, 0 and 16385 abort.
  if (environment->window_width < 1 || environment->window_width > 16384) abort();
  if (environment->window_height < 1 || environment->window_height > 16384) abort();
  for (const auto& name : environment->ini_cursor_names) {
    if (name.size() > tarn::kCursorNameMax) abort();
  }
  if (environment->save_folder.size() > 259) abort();
  return 0;
}
