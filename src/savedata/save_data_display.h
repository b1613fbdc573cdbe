#pragma once

// The save-slot display settings: process-wide, set by the SaveDataDisplaySetTo* commands and
// read by the slot display and, for the thumbnail size, by every save.

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

#include "graphics/surface.h"

namespace tarn {

inline constexpr int32_t kSaveDateCodeCount = 16;

// Bits of the parts shown.
inline constexpr uint32_t kSaveDisplayThumbnail = 1;
inline constexpr uint32_t kSaveDisplayDate = 2;
inline constexpr uint32_t kSaveDisplayComment1 = 4;
inline constexpr uint32_t kSaveDisplayComment2 = 8;

// A font choice of a comment line; -1 takes the main value.
struct SaveDisplayFont {
  int32_t slot = -1;
  int32_t effect = -1;
  int32_t colour = -1;
};

struct SaveDataDisplaySettings {
  uint32_t parts =
      kSaveDisplayThumbnail | kSaveDisplayDate | kSaveDisplayComment1 | kSaveDisplayComment2;
  SaveDisplayFont font{9, 2, 0x303030};
  int32_t thumbnail_x = 5;
  int32_t thumbnail_y = 5;
  // Menu saves read the size on the UI thread.
  std::atomic<int32_t> thumbnail_width{80};
  std::atomic<int32_t> thumbnail_height{60};
  int32_t date_x = 140;
  int32_t date_y = 5;
  // Installed at the first display when none was set.
  std::optional<std::string> date_format;
  std::array<int32_t, kSaveDateCodeCount> date_codes{1, 3, 4, 12, 13};
  int32_t comment1_x = 140;
  int32_t comment1_y = 25;
  int32_t comment2_x = 140;
  int32_t comment2_y = 45;
  SurfaceRect comment2_clip{};
  SaveDisplayFont comment1_font;
  SaveDisplayFont comment2_font;
};

SaveDataDisplaySettings& SaveDataDisplayGet();

}  // namespace tarn
