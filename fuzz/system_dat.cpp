#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "graphics/text_font.h"
#include "savedata/system_data.h"
#include "shell/system_environment.h"

namespace {

// The bytes written after applying a parsed file to a fresh environment and fresh font slots.
std::vector<uint8_t> Rewritten(const tarn::SystemData& data) {
  tarn::SystemEnvironment& environment = tarn::SystemEnvironmentGet();
  tarn::SystemEnvironmentInitialize(environment, nullptr);
  for (int32_t slot = 0; slot < tarn::kTextFontSlotCount; ++slot) {
    tarn::TextFontInit(*tarn::TextFontGet(slot));
  }
  tarn::SystemDataApply(data, environment);
  return tarn::SystemDataBuild(environment, environment.play_time_start);
}

}  // namespace

// Any bytes as "System.dat": what parses must write a file that parses and writes the same bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::optional<tarn::SystemData> parsed = tarn::SystemDataParse(std::span(data, size));
  if (!parsed) return 0;
  const std::vector<uint8_t> written = Rewritten(*parsed);
  const std::optional<tarn::SystemData> reparsed = tarn::SystemDataParse(written);
  if (!reparsed) abort();
  if (Rewritten(*reparsed) != written) abort();
  return 0;
}
