#pragma once

// What a slot's save file holds, read back through the engine's own parse.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "savedata/save_data.h"

namespace tarn {

// Flag[index] as the save of the slot stored it; nullopt without a good file.
inline std::optional<int32_t> SavedFlag(int32_t slot, size_t index) {
  const std::unique_ptr<SaveFile> file = SaveDataSlotParse(slot);
  if (file == nullptr || (index + 1) * 4 > file->state.flags_size) return std::nullopt;
  const uint64_t at = file->state.flags_offset + index * 4;
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value |= uint32_t(file->image[at + i]) << (8 * i);
  return int32_t(value);
}

}  // namespace tarn
