/*
 * Each query turns a CP932 game name into host paths through the GamePath functions and then asks
 * the host file system about them, so a name that does not resolve simply gives false. FileTimeGet
 * also moves the host's UTC times into local time before handing them out. The std::filesystem
 * calls take an error_code, so their failures end up in the return value instead of an exception.
 */
#include "shell/file_system.h"

#include <ctime>
#include <filesystem>

#include "platform/file_io.h"
#include "platform/game_path.h"

namespace tarn {

namespace {

// Adds the zone offset in force at that moment.
uint64_t LocalFileTime(uint64_t utc_file_time) {
  const std::time_t seconds =
      std::time_t(int64_t(utc_file_time / kFileTimeTicksPerSecond) - kFileTimeUnixEpochSeconds);
  std::tm parts;
  if (!localtime_r(&seconds, &parts)) return utc_file_time;
  // In a zone nine hours ahead, tm_gmtoff is 32400, so 324,000,000,000 ticks are added; west of
  // Greenwich the offset is negative, hence the signed arithmetic.
  return uint64_t(int64_t(utc_file_time) + int64_t(parts.tm_gmtoff) * kFileTimeTicksPerSecond);
}

bool IsFolder(const std::string& host_path) {
  std::error_code error;
  return std::filesystem::is_directory(host_path, error);
}

}  // namespace

bool FileTimeGet(std::string_view cp932_name, uint64_t* creation, uint64_t* last_access,
                 uint64_t* last_write) {
  // Zeroed before anything can fail; each pointer may be null when the caller does not want that
  // time.
  for (uint64_t* out : {creation, last_access, last_write}) {
    if (out) *out = 0;
  }
  const auto path = GamePathResolve(cp932_name);
  FileTimes times;
  if (!path || !FileTimesGetHostPath(*path, times)) return false;
  if (creation) *creation = LocalFileTime(times.creation);
  if (last_access) *last_access = LocalFileTime(times.last_access);
  if (last_write) *last_write = LocalFileTime(times.last_write);
  return true;
}

bool FileExists(std::string_view cp932_pattern) {
  for (const std::string& path : GamePathMatch(cp932_pattern)) {
    if (!IsFolder(path)) return true;
  }
  return false;
}

bool DirectoryExists(std::string_view cp932_path) {
  if (!cp932_path.empty() && cp932_path.back() == '\\') cp932_path.remove_suffix(1);
  const auto path = GamePathResolve(cp932_path);
  return path && IsFolder(*path);
}

bool DirectoryTreeCreate(std::string_view cp932_path) {
  const auto path = GamePathForCreate(cp932_path);
  if (!path) return false;
  std::error_code error;
  std::filesystem::create_directories(*path, error);
  // The folder itself decides the result, because create_directories returns false when nothing
  // had to be made.
  return IsFolder(*path);
}

}  // namespace tarn
