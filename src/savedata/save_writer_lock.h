#pragma once

// Every write of a save file, also a read-append-write, holds this one lock: saves from the
// menu and from the script never interleave.

#include <mutex>

namespace tarn {

std::mutex& SaveWriterLockGet();

}  // namespace tarn
