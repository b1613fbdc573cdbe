/*
 * Turns the kernel's mount table into a list of disc volumes. CdVolumesList reads the table and
 * hands its text to CdVolumesParse, which picks out the disc file systems line by line and asks
 * the given look-up for each label. The look-up used here, LabelFromDisk, searches udev's links.
 * Nothing is kept between calls, so each call reads the mounts afresh.
 */
#include "platform/cd_volumes.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/cp932.h"

namespace tarn {

namespace {

// /proc/self/mounts writes blanks and backslashes in names as octal escapes ("\040").
std::string MountFieldDecode(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    // A first digit of at most 3 keeps the value within one byte. "\040" gives 0 * 64 + 4 * 8 + 0
    // = 32, a blank; a backslash without three octal digits is copied as it stands.
    if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3') {
      int value = 0;
      bool octal = true;
      for (size_t k = 1; k <= 3; ++k) {
        char c = field[i + k];
        if (c < '0' || c > '7') octal = false;
        value = value * 8 + (c - '0');
      }
      if (octal) {
        out.push_back(char(value));
        i += 3;
        continue;
      }
    }
    out.push_back(field[i]);
  }
  return out;
}

// udev names in /dev/disk/by-label escape unsafe bytes as "\xNN".
std::string LabelDecode(std::string_view name) {
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      unsigned value = 0;
      if (std::sscanf(std::string(name.substr(i + 2, 2)).c_str(), "%2x", &value) == 1) {
        out.push_back(char(value));
        i += 3;
        continue;
      }
    }
    out.push_back(name[i]);
  }
  return out;
}

// Both sides are resolved through their links, so an entry matches whatever name the mount table
// uses for the device. Empty when the device does not resolve or no entry leads to it.
std::string LabelFromDisk(const std::string& device) {
  std::error_code error;
  std::filesystem::path device_path = std::filesystem::canonical(device, error);
  if (error) return {};
  for (const auto& entry : std::filesystem::directory_iterator("/dev/disk/by-label", error)) {
    std::error_code link_error;
    if (std::filesystem::canonical(entry.path(), link_error) == device_path && !link_error) {
      return LabelDecode(entry.path().filename().string());
    }
  }
  return {};
}

}  // namespace

std::vector<CdVolume> CdVolumesParse(std::string_view mounts_text,
                                     std::string (*label_of)(const std::string& device)) {
  std::vector<CdVolume> volumes;
  std::istringstream lines{std::string(mounts_text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string device, mount_point, type;
    if (!(fields >> device >> mount_point >> type)) continue;
    if (type != "iso9660" && type != "udf") continue;
    CdVolume volume;
    // Decoded only after the line was split at blanks: a decoded blank would cut the name in two.
    volume.root = MountFieldDecode(mount_point);
    std::string label = label_of(MountFieldDecode(device));
    // Without a label, a disc mounted at "/media/GAME" is listed as "GAME".
    if (label.empty()) label = std::filesystem::path(volume.root).filename().string();
    volume.display_name = Utf8ToCp932(label);
    volumes.push_back(std::move(volume));
  }
  return volumes;
}

std::vector<CdVolume> CdVolumesList() {
  std::ifstream file("/proc/self/mounts");
  if (!file) return {};
  std::stringstream text;
  text << file.rdbuf();
  return CdVolumesParse(text.str(), LabelFromDisk);
}

}  // namespace tarn
