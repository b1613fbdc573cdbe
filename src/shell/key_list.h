#pragma once

#include <array>
#include <cstdint>

namespace tarn {

// Up to 16 virtual-key codes; entries that are 0 are ignored by every test.
struct KeyList {
  static constexpr int kCapacity = 16;
  std::array<uint32_t, kCapacity> keys{};
  int32_t count = 0;
};

bool KeyListContains(const KeyList& list, uint32_t key_code);
// True when one of the listed keys is held down now.
bool KeyListDown(const KeyList& list);

}  // namespace tarn
