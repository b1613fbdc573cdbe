#pragma once

#include <array>
#include <cstdint>
#include <mutex>

namespace tarn {

// Up to 16 virtual-key codes; entries that are 0 are ignored by every test.
struct KeyList {
  static constexpr int kCapacity = 16;
  std::array<uint32_t, kCapacity> keys{};
  int32_t count = 0;
};

// Every key-list operation takes this lock: the GameThread sets the system lists while the UI
// thread reads them.
std::mutex& KeyListLock();
// A consistent copy of a list another thread may be setting.
KeyList KeyListCopy(const KeyList& list);
bool KeyListContains(const KeyList& list, uint32_t key_code);
// True when one of the listed keys is held down now.
bool KeyListDown(const KeyList& list);

}  // namespace tarn
