/*
 * Turns a format and a list of integers into one line of text. The main loop copies ordinary
 * characters whole and hands each '%' to a conversion step, which rebuilds the directive from
 * checked parts and lets snprintf format a single value. The loop and the conversion step share
 * the read position and the index of the next value, so values are used up in order.
 */
#include "savedata/save_date_format.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/cp932.h"
#include "savedata/save_text.h"
#include "shell/text_scan.h"

namespace tarn {

namespace {

// Bounds width and precision, so that one formatted value fits the local buffer of 136 bytes.
constexpr int kFieldMax = 64;
constexpr std::string_view kFlags = "-+ #0";
constexpr std::string_view kConversions = "diuxXoc";

// Digits at `at`, read up to kFieldMax (more digits still count as read).
int NumberRead(std::string_view format, size_t& at) {
  int number = 0;
  while (at < format.size() && IsDigit(format[at])) {
    // Clamping at each digit keeps the product small however long the number is: "999" goes 9, 64,
    // 64.
    number = std::min(kFieldMax, number * 10 + (format[at] - '0'));
    ++at;
  }
  return number;
}

// One conversion starting at the '%' at `at`: appended formatted or as it stands.
void ConversionPut(std::string_view format, size_t& at, std::span<const int32_t> values,
                   size_t& next_value, std::string& out) {
  // The start is kept so that an unsupported conversion can be copied as written: "%5s" comes out
  // as "%5s" and uses up no value.
  const size_t start = at++;
  if (at < format.size() && format[at] == '%') {
    out.push_back('%');
    ++at;
    return;
  }
  std::string directive = "%";
  while (at < format.size() && kFlags.find(format[at]) != std::string_view::npos) {
    directive.push_back(format[at++]);
  }
  const int width = NumberRead(format, at);
  // -1 means no '.' was given; a bare '.' as in "%.d" gives precision 0.
  int precision = -1;
  if (at < format.size() && format[at] == '.') {
    ++at;
    precision = NumberRead(format, at);
  }
  if (at >= format.size() || kConversions.find(format[at]) == std::string_view::npos) {
    // Not one of ours: the text as it stands, the next character included when it is one byte.
    if (at < format.size() && Cp932CharLength(format, at) == 1) ++at;
    // A double-byte character at this point is left for the main loop, which copies it whole.
    out.append(format.substr(start, at - start));
    return;
  }
  const char conversion = format[at++];
  // The clamped numbers go back in, so "%0200d" is formatted as "%064d".
  if (width > 0) directive += std::to_string(width);
  if (precision >= 0) {
    directive.push_back('.');
    directive += std::to_string(precision);
  }
  directive.push_back(conversion);
  const int32_t value = next_value < values.size() ? values[next_value] : 0;
  ++next_value;
  char text[kFieldMax * 2 + 8];
  if (conversion == 'c') {
    std::snprintf(text, sizeof text, directive.c_str(), int(static_cast<unsigned char>(value)));
  } else if (conversion == 'd' || conversion == 'i') {
    std::snprintf(text, sizeof text, directive.c_str(), int(value));
  } else {
    std::snprintf(text, sizeof text, directive.c_str(), unsigned(value));
  }
  // A 'c' conversion of value 0 puts a NUL into the buffer; strlen stops there, so none enters the
  // line.
  out.append(text, std::strlen(text));
}

}  // namespace

std::string SaveDateFormat(std::string_view format, std::span<const int32_t> values) {
  format = format.substr(0, format.find('\0'));
  std::string out;
  size_t next_value = 0;
  for (size_t at = 0; at < format.size();) {
    if (format[at] == '%') {
      ConversionPut(format, at, values, next_value, out);
    } else {
      const size_t length = Cp932CharLength(format, at);
      out.append(format.substr(at, length));
      at += length;
    }
    // What would follow lies past the final cut anyway, so a long format stops costing work here.
    if (out.size() > kSaveDateTextMax * 2) break;
  }
  return SaveTextCut(out, kSaveDateTextMax);
}

}  // namespace tarn
