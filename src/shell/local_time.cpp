/*
 * Breaks a moment down into calendar fields, either the present or a file time. Both paths split
 * the value into whole seconds and milliseconds, let the C library convert the seconds and meet in
 * CalendarFill. The output is cleared first, so a failed conversion leaves zeros.
 */
#include "shell/local_time.h"

#include <chrono>
#include <ctime>

#include "platform/file_io.h"

namespace tarn {

namespace {

void CalendarFill(const std::tm& parts, int32_t millisecond, LocalTime& time) {
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 become January 2024.
  time.year = parts.tm_year + 1900;
  time.month = parts.tm_mon + 1;
  time.day = parts.tm_mday;
  time.hour = parts.tm_hour;
  time.minute = parts.tm_min;
  time.second = parts.tm_sec;
  time.millisecond = millisecond;
  time.weekday = parts.tm_wday;
}

}  // namespace

bool LocalTimeGet(LocalTime& time) {
  time = LocalTime{};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  // Seconds and milliseconds come from this one reading, so they belong together: 1,234,567 ms
  // gives 1234 s and 567 ms.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
  const std::time_t seconds = std::time_t(ms / 1000);
  std::tm parts;
  if (!localtime_r(&seconds, &parts)) return false;
  CalendarFill(parts, int32_t(ms % 1000), time);
  return true;
}

bool LocalFileTimeToLocalTime(uint64_t local_file_time, LocalTime& time) {
  time = LocalTime{};
  // The value is local already: break it down without applying a zone again.
  const std::time_t seconds =
      std::time_t(int64_t(local_file_time / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds);
  std::tm parts;
  if (!gmtime_r(&seconds, &parts)) return false;
  // A millisecond is 10,000 ticks: 12,345,678 ticks are 1 s and 234 ms.
  CalendarFill(parts, int32_t(local_file_time / 10000 % 1000), time);
  return true;
}

}  // namespace tarn
