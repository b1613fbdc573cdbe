#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "savedata/save_date_format.h"

// Any format and values: the text stays within its bound and nothing outside is read.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t count = std::min<size_t>(data[0] % 17, (size - 1) / 4);
  std::vector<int32_t> values(count);
  if (count > 0) std::memcpy(values.data(), data + 1, count * 4);
  const std::string_view format(reinterpret_cast<const char*>(data) + 1 + count * 4,
                                size - 1 - count * 4);
  if (tarn::SaveDateFormat(format, values).size() > tarn::kSaveDateTextMax) abort();
  return 0;
}
