#pragma once

// Mounted CD-ROM volumes (iso9660 and udf mounts of /proc/self/mounts), in the order of that
// list, with the label that stands in for the drive's display name.

#include <string>
#include <string_view>
#include <vector>

namespace tarn {

struct CdVolume {
  std::string display_name;  // CP932: the volume label, else the mount folder's name
  std::string root;          // host path of the mount point
};

std::vector<CdVolume> CdVolumesList();

// The list from a mounts text and a label look-up (device host path -> UTF-8 label or empty).
// Split out so that tests need no mounted disc.
std::vector<CdVolume> CdVolumesParse(std::string_view mounts_text,
                                     std::string (*label_of)(const std::string& device));

}  // namespace tarn
