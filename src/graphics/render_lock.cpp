#include "graphics/render_lock.h"

namespace tarn {

RecursiveLock& RenderLockGet() {
  // Never destroyed: windows and their layers are torn down by other global destructors, which
  // still take the lock.
  static RecursiveLock* const lock = new RecursiveLock();
  return *lock;
}

}  // namespace tarn
