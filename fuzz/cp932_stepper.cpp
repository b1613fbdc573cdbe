#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/cp932.h"

// Steps through any bytes with both steppers and converts them: the NUL-terminated stepper must
// stop on the first NUL and agree with the sized one up to there.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const char* text = bytes.c_str();
  const size_t end = bytes.find('\0') == std::string::npos ? size : bytes.find('\0');
  const char* p = text;
  size_t pos = 0;
  while (*p != '\0') {
    const size_t length = tarn::Cp932CharLength(p);
    if (length == 0 || length != tarn::Cp932CharLength(std::string_view(bytes), pos)) abort();
    p = tarn::Cp932CharNext(p);
    pos += length;
    if (pos > end) abort();
  }
  if (p != text + end) abort();

  const std::string utf8 = tarn::Cp932ToUtf8(bytes);
  if (utf8.size() < end) abort();
  tarn::Cp932ToUtf32(bytes);
  tarn::Utf8ToCp932(bytes);
  tarn::Utf8ToCp932(utf8);
  if (size >= 2) tarn::Cp932CodeToUnicode(uint16_t(data[0] << 8 | data[1]));
  return 0;
}
