#pragma once

// The date line of the save-slot display: a format that comes from a script, filled with the
// date fields in order. Only "%%" and the integer conversions d i u x X o c (with flags, a width
// and a precision of at most 64 each) are formatted; any other conversion is copied as it
// stands, so that a script's format never reads or writes memory. Double-byte characters stay
// whole; the text is at most 255 bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarn {

inline constexpr size_t kSaveDateTextMax = 255;

// Values past the end of `values` read 0.
std::string SaveDateFormat(std::string_view format, std::span<const int32_t> values);

}  // namespace tarn
