#pragma once

// The local date and time, now or of a file time.

#include <cstdint>

namespace tarn {

struct LocalTime {
  int32_t year = 0;    // four digits
  int32_t month = 0;   // 1 to 12
  int32_t day = 0;     // 1 to 31
  int32_t hour = 0;    // 0 to 23
  int32_t minute = 0;  // 0 to 59
  int32_t second = 0;  // 0 to 59
  int32_t millisecond = 0;
  int32_t weekday = 0;  // 0 Sunday to 6
};

// False when the time cannot be converted; the output is then all zero.
bool LocalTimeGet(LocalTime& time);

// A local file time (100 ns units since 1601, as FileTimeGet gives) as a calendar time.
bool LocalFileTimeToLocalTime(uint64_t local_file_time, LocalTime& time);

}  // namespace tarn
