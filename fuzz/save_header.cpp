#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "savedata/save_data.h"

// Any bytes as a save file's header: every section it admits lies inside the file.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto header = tarn::SaveDataHeaderParse(std::span(data, size));
  if (!header) return 0;
  for (const tarn::SaveDataSection& section :
       {header->comment1, header->comment2, header->state, header->history, header->thumbnail,
        header->select_point, header->window_title}) {
    if (uint64_t(section.offset) + section.size > size) abort();
  }
  return 0;
}
