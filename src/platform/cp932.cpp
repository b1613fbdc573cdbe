#include "platform/cp932.h"

#include <errno.h>
#include <iconv.h>

#include <bit>
#include <cstring>

namespace tarn {

namespace {

// UTF-32LE bytes are copied into char32_t as they stand.
static_assert(std::endian::native == std::endian::little);

bool IsTrailByte(uint8_t byte) {
  return byte >= 0x40 && byte <= 0xFC && byte != 0x7F;
}

// iconv descriptors carry shift state and are not thread-safe: one per thread and direction.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as converts; returns errno of the stop (0 at the end of the input) and
  // leaves `in` at the byte that stopped it.
  int Run(std::string_view& in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buffer[1024];
    for (;;) {
      char* src = const_cast<char*>(in.data());
      size_t src_left = in.size();
      char* dst = buffer;
      size_t dst_left = sizeof buffer;
      const size_t result = iconv(cd_, &src, &src_left, &dst, &dst_left);
      const int error = result == size_t(-1) ? errno : 0;
      out.append(buffer, size_t(dst - buffer));
      in.remove_prefix(in.size() - src_left);
      if (error == E2BIG) continue;
      if (error == 0 && !in.empty()) continue;
      return error;
    }
  }

 private:
  iconv_t cd_;
};

Converter& FromCp932ToUtf8() {
  thread_local Converter converter("UTF-8", "CP932");
  return converter;
}
Converter& FromCp932ToUtf32() {
  thread_local Converter converter("UTF-32LE", "CP932");
  return converter;
}
Converter& FromUtf8ToCp932() {
  thread_local Converter converter("CP932", "UTF-8");
  return converter;
}

// Bytes of a CP932 character that does not convert: a lead byte takes a valid trail byte along.
size_t BadCp932Length(std::string_view in) {
  if (in.size() >= 2 && Cp932IsLeadByte(uint8_t(in[0])) && IsTrailByte(uint8_t(in[1]))) return 2;
  return 1;
}

// Bytes of a UTF-8 sequence that does not convert, at least one.
size_t BadUtf8Length(std::string_view in) {
  const uint8_t lead = uint8_t(in[0]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (length > in.size()) length = in.size();
  for (size_t i = 1; i < length; ++i) {
    if ((uint8_t(in[i]) & 0xC0) != 0x80) return i;
  }
  return length;
}

// Converts whole, replacing what does not convert.
std::string ConvertAll(Converter& converter, std::string_view in,
                       size_t (*bad_length)(std::string_view), std::string_view replacement) {
  std::string out;
  if (!converter.ok()) return out;
  out.reserve(in.size() * 2);
  while (!in.empty()) {
    if (converter.Run(in, out) == 0) break;
    if (in.empty()) break;
    out.append(replacement);
    in.remove_prefix(bad_length(in));
  }
  return out;
}

}  // namespace

size_t Cp932CharLength(const char* text) {
  if (text[0] == '\0') return 0;
  return Cp932IsLeadByte(uint8_t(text[0])) && text[1] != '\0' ? 2 : 1;
}

const char* Cp932CharNext(const char* text) {
  return text + Cp932CharLength(text);
}

char* Cp932CharNext(char* text) {
  return text + Cp932CharLength(text);
}

size_t Cp932CharLength(std::string_view text, size_t pos) {
  if (pos >= text.size()) return 0;
  const bool pair =
      Cp932IsLeadByte(uint8_t(text[pos])) && pos + 1 < text.size() && text[pos + 1] != '\0';
  return pair ? 2 : 1;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  return ConvertAll(FromCp932ToUtf8(), cp932, BadCp932Length, "\xEF\xBF\xBD");
}

std::u32string Cp932ToUtf32(std::string_view cp932) {
  const std::string bytes =
      ConvertAll(FromCp932ToUtf32(), cp932, BadCp932Length, std::string_view("\xFD\xFF\0\0", 4));
  std::u32string out(bytes.size() / sizeof(char32_t), U'\0');
  std::memcpy(out.data(), bytes.data(), out.size() * sizeof(char32_t));
  return out;
}

std::string Utf8ToCp932(std::string_view utf8) {
  return ConvertAll(FromUtf8ToCp932(), utf8, BadUtf8Length, "?");
}

std::optional<std::string> Utf8ToCp932Strict(std::string_view utf8) {
  std::string out;
  if (!FromUtf8ToCp932().ok() || FromUtf8ToCp932().Run(utf8, out) != 0 || !utf8.empty()) {
    return std::nullopt;
  }
  return out;
}

char32_t Cp932CodeToUnicode(uint16_t code) {
  char bytes[2];
  size_t length = 0;
  if (code > 0xFF) bytes[length++] = char(code >> 8);
  bytes[length++] = char(code & 0xFF);
  std::string_view in(bytes, length);
  std::string out;
  if (!FromCp932ToUtf32().ok() || FromCp932ToUtf32().Run(in, out) != 0 || !in.empty() ||
      out.size() != sizeof(char32_t)) {
    return 0;
  }
  char32_t result;
  std::memcpy(&result, out.data(), sizeof result);
  return result;
}

}  // namespace tarn
