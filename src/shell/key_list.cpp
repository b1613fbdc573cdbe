/*
 * Tests lists of key codes under one process-wide mutex, so a list is not read half-written as
 * long as its writer takes the same lock. The mutex is not recursive: a caller already holding it
 * must not call these functions.
 */
#include "shell/key_list.h"

#include <algorithm>

#include "platform/key_state.h"

namespace tarn {

namespace {
// Keeps the loops inside the array whatever the count says: -1 gives 0 and 20 gives 16.
int UsedCount(const KeyList& list) {
  return std::clamp(list.count, 0, KeyList::kCapacity);
}
}  // namespace

std::mutex& KeyListLock() {
  static std::mutex lock;
  return lock;
}

KeyList KeyListCopy(const KeyList& list) {
  std::lock_guard guard(KeyListLock());
  // The returned copy is complete before the guard lets go of the lock.
  return list;
}

bool KeyListContains(const KeyList& list, uint32_t key_code) {
  std::lock_guard guard(KeyListLock());
  for (int i = 0; i < UsedCount(list); ++i) {
    if (list.keys[i] != 0 && list.keys[i] == key_code) return true;
  }
  return false;
}

bool KeyListDown(const KeyList& list) {
  std::lock_guard guard(KeyListLock());
  for (int i = 0; i < UsedCount(list); ++i) {
    if (list.keys[i] != 0 && KeyStateIsDown(list.keys[i])) return true;
  }
  return false;
}

}  // namespace tarn
