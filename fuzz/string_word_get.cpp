#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shell/text_scan.h"

// Reads every word of any command line into a small exact-size buffer (ASan sees any write past
// it) and checks the counts agree.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t capacity = data[0] % 16;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  int32_t count = 0;
  if (tarn::StringWordGet(text.c_str(), 1, nullptr, 0, &count) != 0) abort();
  if (count < 0 || size_t(count) > text.size()) abort();
  for (int32_t word = 0; word <= count + 1; ++word) {
    char* output = capacity ? new char[capacity] : nullptr;
    int32_t again = -1;
    const int32_t written = tarn::StringWordGet(text.c_str(), word, output, capacity, &again);
    if (again != count) abort();
    if (capacity == 0 ? written != 0 : (written < 1 || size_t(written) > capacity)) abort();
    if (output && std::strlen(output) + 1 != size_t(written)) abort();
    delete[] output;
  }
  tarn::StringFieldGet(text, '\t', int32_t(capacity));
  tarn::DbcsCharFind(text.c_str(), '\\');
  return 0;
}
